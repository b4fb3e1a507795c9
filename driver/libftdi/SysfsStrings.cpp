#include "SysfsStrings.h"

#include <libusb.h>

#include <cstdint>
#include <fstream>

std::string SysfsDeviceAttribute(libusb_device* device, const char* attribute)
{
    // The kernel names a device "<bus>-<port>.<port>...", as in /sys/bus/usb/devices/1-4.2.
    std::uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth <= 0)
        return {};
    std::string name = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < depth; ++i)
        name += (i > 0 ? "." : "") + std::to_string(ports[i]);

    std::ifstream file("/sys/bus/usb/devices/" + name + "/" + attribute);
    std::string line;
    if (!std::getline(file, line))
        return {};
    return line;
}

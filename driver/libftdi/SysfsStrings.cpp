#include "SysfsStrings.h"

#include "DeviceEnumeration.h"

#include <libusb.h>

#include <cstdint>
#include <fstream>

std::string SysfsDeviceAttribute(libusb_device* device, const char* attribute)
{
    // The kernel names a device "<bus>-<port>.<port>...", as in /sys/bus/usb/devices/1-4.2.
    const std::string name = UsbLocation(device);
    if (name.empty())
        return {};

    std::ifstream file("/sys/bus/usb/devices/" + name + "/" + attribute);
    std::string line;
    if (!std::getline(file, line))
        return {};
    return line;
}

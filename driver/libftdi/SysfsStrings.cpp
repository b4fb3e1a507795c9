#include "SysfsStrings.h"

#include <fstream>

std::string SysfsDeviceAttribute(const std::string& kernelName, const char* attribute)
{
    // The kernel names a device "<bus>-<port>.<port>...", as in /sys/bus/usb/devices/1-4.2.
    if (kernelName.empty())
        return {};

    std::ifstream file("/sys/bus/usb/devices/" + kernelName + "/" + attribute);
    std::string line;
    if (!std::getline(file, line))
        return {};
    return line;
}

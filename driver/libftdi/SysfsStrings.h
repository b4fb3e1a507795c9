#pragma once
// The strings the kernel read from a USB device when it was plugged in, as sysfs shows them to
// every user. They stand in for the USB string descriptors when the device cannot be opened.
#include <string>

// The first line of the sysfs attribute (such as "product" or "serial") of the device the kernel
// names `kernelName` ("1-4.2", as UsbLocation gives it), or "".
std::string SysfsDeviceAttribute(const std::string& kernelName, const char* attribute);

#pragma once
// The strings the kernel read from a USB device when it was plugged in, as sysfs shows them to
// every user. They stand in for the USB string descriptors when the device cannot be opened.
#include <string>

struct libusb_device;

// The first line of the device's sysfs attribute (such as "product" or "serial"), or "".
std::string SysfsDeviceAttribute(libusb_device* device, const char* attribute);

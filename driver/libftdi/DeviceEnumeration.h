#pragma once
// The FTDI devices as the vendor driver lists them: every device with a standard product id,
// one entry per interface, described by the USB product string plus " A", " B", ... and the
// serial plus "A", "B", ... on a multi-interface chip (a single-interface chip as it is).
// Reading the strings opens the device but claims nothing and detaches no kernel driver.
#include "driver/FtTypes.h"

#include <string>
#include <vector>

struct ftdi_context;
struct libusb_device;

// The text of one interface as listed: base plus the interface letter (after a space for the
// description), the base cut first so that the whole fits a text field with its letter, which
// keeps the interfaces of a long-named chip apart.
std::string InterfaceText(const std::string& base, int interfaceCount, int interfaceIndex, bool spaced);

// Copies text into a field of kFtTextFieldSize bytes: cut to fit, NUL-terminated, rest zeroed.
void CopyTextField(char* field, const std::string& text);

struct FtdiInterfaceEntry {
    libusb_device* device = nullptr;  // referenced while its enumeration lives
    int interfaceIndex = 0;           // 0 = interface A
    std::string description;          // as listed, fits the field
    std::string serialNumber;
    int stringError = 0;      // the libusb error that kept the USB strings from being read, 0 if none
    std::string chip;         // from the device's release number: "FT232H", "FT2232H", ...; "" unknown
    std::string usbLocation;  // bus and port path, as the kernel names the device: "1-4.2"
};

// The kernel's name of a USB device: bus, then the port path ("1-4.2"); "" when unknown.
std::string UsbLocation(libusb_device* device);

class CFtdiEnumeration {
public:
    CFtdiEnumeration() = default;
    ~CFtdiEnumeration();
    CFtdiEnumeration(const CFtdiEnumeration&) = delete;
    CFtdiEnumeration& operator=(const CFtdiEnumeration&) = delete;

    // Lists the devices that the libusb context of ftdi sees. A device whose strings cannot be
    // read is still listed, with what sysfs tells of it. Fails only when no list can be had.
    FT_STATUS Enumerate(ftdi_context* ftdi);

    const std::vector<FtdiInterfaceEntry>& Entries() const { return m_entries; }

private:
    void Release();

    std::vector<FtdiInterfaceEntry> m_entries;
};

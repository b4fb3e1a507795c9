#pragma once
// What a backend can tell of a listed device beyond its description and serial number: the
// chip and where it sits on the USB. The vendor's eleven calls carry neither, so a backend that
// knows them offers this interface beside IFtDriver; the texts are empty where unknown.
#include <cstdint>
#include <optional>
#include <string>

struct FtListedDetails {
    std::string chip;              // "FT232H", "FT2232H", ...
    std::string usbLocation;       // bus and port path, as "1-4.2"
    std::optional<bool> openable;  // whether this user may open it, where the backend can tell
};

class IFtListedDetails {
public:
    // Index as for FT_ListDevices, after the latest count request; false for no such device.
    virtual bool ListedDetails(std::uint32_t index, FtListedDetails& details) = 0;

protected:
    ~IFtListedDetails() = default;
};

// A backend that knows why an open failed offers this too.
class IFtOpenDenial {
public:
    // Whether the latest FT_OpenEx failed because this user may not open the device.
    virtual bool LastOpenDenied() const = 0;
    // How to grant the access, in lines for a person to follow; empty where there is nothing to say.
    virtual std::string AccessHowTo() const { return {}; }

protected:
    ~IFtOpenDenial() = default;
};

// The details of the current driver's listed device; empty when the driver does not tell.
FtListedDetails ListedDetailsOf(std::int32_t index);

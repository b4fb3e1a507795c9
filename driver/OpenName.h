#pragma once
// Which name opens a listed device, for the window and pinvane-cli alike.
//
// A device is opened by its description while no other listed device has it. Where another has
// it, by its serial number if that is the device's own; else by its location, where the driver
// can name one (FT_OPEN_BY_LOCATION: the vendor library's location id, the libftdi backend's
// bus and port path, the simulated chip's entry). Where none of these singles it out, no name
// opens exactly this device, and nothing must be opened in its place.
#include "FtDeviceInfo.h"
#include "FtTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct FtOpenName {
    std::uint32_t flags = 0;     // FT_OPEN_BY_DESCRIPTION, _SERIAL_NUMBER or _LOCATION; 0: none
    std::string text;            // the description or serial number
    std::uint32_t location = 0;  // the location id, for FT_OPEN_BY_LOCATION

    // Whether FT_OpenEx with this name opens exactly the entry it was made for.
    bool Exact() const { return flags != 0; }
    // FT_OpenEx's first argument: the text, or the location id passed as a number.
    const void* Argument() const;
};

// The name of each of `count` filled entries (a walk from entry 0 that stops at the first empty
// one), right after the listing that filled them, while the driver's indexes are still theirs.
// Only entries whose description and serial number another entry shares cost driver calls: one
// FT_ListDevices each for the location. `complete`: whether the entries are every device the
// driver lists; when more are attached, a text cannot be known to be unique, and every entry
// is opened by its location where the driver has one.
std::vector<FtOpenName> OpenNamesFor(const FtDeviceInfo* entries, int count, bool complete = true);

// The location id of the device at a list index, or 0 where the driver has none.
std::uint32_t ListedLocation(std::int32_t index);

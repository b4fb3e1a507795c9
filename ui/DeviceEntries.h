#pragma once
// How the dialog opens a listed device and how it describes one to the user.
#include "driver/FtDeviceInfo.h"
#include "driver/ListedDetails.h"

#include <cstdint>
#include <string>

// The text and flag that FT_OpenEx gets for an entry.
struct OpenName {
    const char* text;
    std::uint32_t flags;
};

// The filled entries of a table walk from entry 0 to the first empty one, at most count.
// By description, unless another filled entry has the same description: then by serial number,
// so that two boards of one kind each open their own, as long as their serial numbers differ.
OpenName OpenNameFor(const FtDeviceInfo* entries, int count, const FtDeviceInfo& chosen);

// Whether another filled entry has the same description and serial number (blank EEPROMs):
// nothing the driver is given can tell the two apart.
bool IsIndistinct(const FtDeviceInfo* entries, int count, const FtDeviceInfo& chosen);

// The whole description, the serial number and what the driver tells of the chip and its USB
// location, one per line; then a warning when the entry cannot be told from another.
std::string DeviceToolTip(const FtDeviceInfo& entry, const FtListedDetails& details, bool indistinct);

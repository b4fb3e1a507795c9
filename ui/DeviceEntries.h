#pragma once
// How the dialog describes a listed device to the user.
#include "driver/FtDeviceInfo.h"
#include "driver/ListedDetails.h"
#include "driver/OpenName.h"

#include <string>

// Whether another filled entry of a table walk (from entry 0 to the first empty one, at most
// count) has the same description and serial number (blank EEPROMs).
bool HasTwin(const FtDeviceInfo* entries, int count, const FtDeviceInfo& chosen);

// The text of the entry's row: its description, and where another entry has the same one, what
// tells them apart in brackets: the serial number, or for equal serial numbers the USB location
// (else the driver's location id), as "Single RS232-HS  [FT1ABC2D]".
std::string DeviceRowText(const FtDeviceInfo* entries, int count, const FtDeviceInfo& entry, const FtListedDetails& details,
                          const FtOpenName& name);

// The whole description, the serial number and what the driver tells of the chip and its USB
// location, one per line; then, for an entry with a twin, whether Open can tell the two apart.
std::string DeviceToolTip(const FtDeviceInfo& entry, const FtListedDetails& details, bool twin, const FtOpenName& name);

// What Open shows, opening nothing, for an entry that no name opens exactly.
extern const char* const kIndistinctDeviceMessage;

// What Open shows, opening nothing, for a device that a pinvane-cli session holds: who holds it
// (pid 0: not known yet) and how to end that session.
std::string HeldDeviceMessage(const FtDeviceInfo& entry, long holderPid);

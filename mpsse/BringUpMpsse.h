#pragma once
#include <cstdint>

class CFtDevice;
struct FtOpenName;

// Opens the device with the given description on a closed channel, resets it, switches it into
// MPSSE mode, empties its buffers and sets the driver time-outs. Raises CFtException from the
// first failing step; nothing done before it is undone.
void BringUpMpsse(CFtDevice& device, const char* description);

// The same, opening by the given FT_OpenEx name and flag (description, serial number, or a
// location id passed as a number).
void BringUpMpsse(CFtDevice& device, const void* name, std::uint32_t openFlags);

// The same, by the name that opens a listed device (driver/OpenName.h).
void BringUpMpsse(CFtDevice& device, const FtOpenName& name);

#pragma once
#include <cstdint>

class CFtDevice;

// Opens the device with the given description on a closed channel, resets it, switches it into
// MPSSE mode, empties its buffers and sets the driver time-outs. Raises CFtException from the
// first failing step; nothing done before it is undone.
void BringUpMpsse(CFtDevice& device, const char* description);

// The same, opening by the given FT_OpenEx text and flag (description or serial number).
void BringUpMpsse(CFtDevice& device, const char* name, std::uint32_t openFlags);

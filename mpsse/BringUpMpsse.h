#pragma once
class CFtDevice;

// Opens the device with the given description on a closed channel, resets it, switches it into
// MPSSE mode, empties its buffers and sets the driver time-outs. Raises CFtException from the
// first failing step; nothing done before it is undone.
void BringUpMpsse(CFtDevice& device, const char* description);

#pragma once
#include <cstdint>

class CFtDevice;

// Proves that the MPSSE answers in step: sends 0xAA, then 0xAB, and waits for 0xFA and the echo
// of each. Returns 1 when both were echoed, 0 when more than timeoutMs elapsed first.
// Raises CFtException from the channel's queue query, read and write.
std::int32_t SyncMpsse(CFtDevice& device, std::uint32_t timeoutMs);

// The same exchange with Send Immediate after each command, written with it (0xAA 0x87, then
// 0xAB 0x87), so that each answer comes back in one round trip instead of waiting for the chip's
// latency timer. Same answers awaited, same limit, same failures; only the wire differs.
std::int32_t SyncMpsseFast(CFtDevice& device, std::uint32_t timeoutMs);

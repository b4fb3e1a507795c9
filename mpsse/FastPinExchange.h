#pragma once
// The batched pin exchange: one write that sets both groups, asks for both and sends them at
// once (0x80 dl Dl 0x82 dh Dh 0x81 0x83 0x87), and one read of the two answer bytes. It costs one
// USB round trip instead of two latency periods.
#include "PinExchange.h"

class CFtDevice;

// Raises CFtException from the channel, and when the two bytes do not come within the channel's
// read time-out (the driver's read waits; nothing polls).
// The low group alone (0x80 dl Dl 0x81 0x87), for the ports that have no high byte.
std::uint8_t ExchangeLowPinsFast(CFtDevice& device, std::uint8_t lowData, std::uint8_t lowDir);

PinBytes ExchangePinsFast(CFtDevice& device, std::uint8_t lowData, std::uint8_t lowDir, std::uint8_t highData,
                          std::uint8_t highDir);

#pragma once
#include <cstdint>

class CFtDevice;

// Bit i of every byte belongs to pin i of its group; a direction bit 1 makes the pin an output.
struct PinBytes {
    std::uint8_t lowPins;
    std::uint8_t highPins;
};

// Reads the levels of one pin group: the low group for high == 0, else the high group.
// Raises CFtException from the channel, and when no answer is queued within
// mpsse::kPinAnswerLimitMs, so that a silent device cannot freeze its caller.
std::uint8_t ReadPins(CFtDevice& device, std::int32_t high);

// One pin cycle: sets both groups' levels and directions, then reads both groups back.
PinBytes ExchangePins(CFtDevice& device, std::uint8_t lowData, std::uint8_t lowDir, std::uint8_t highData, std::uint8_t highDir);

#pragma once
// Which outputs read back other than they drive, held for a while after the last cycle that saw
// it, so that a difference lasting one cycle (the Data box then takes the level read) is seen.
#include "PinMark.h"
#include "port/PortModel.h"

#include <array>
#include <cstdint>

class CMismatchMarks {
public:
    static constexpr int kPins = port::kPinBits;
    static constexpr std::uint64_t kHoldMicros = 2'000'000;

    // One cycle's directions, driven levels and levels read at the given clock time. Returns
    // the pins whose mark changed.
    std::uint16_t Update(std::uint16_t direction, std::uint16_t driven, std::uint16_t read, std::uint64_t nowMicros);
    // Takes every mark away; returns the pins that had one.
    std::uint16_t Clear();

    PinMark Mark(int pin) const { return m_mark[pin]; }

private:
    std::array<PinMark, kPins> m_mark{};
    std::array<std::uint64_t, kPins> m_lastSeen{};
};

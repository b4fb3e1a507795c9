#pragma once
// The board around one chip interface: wires between its pins and drives from outside.
//
// Wires join pins into nets. A net's level is, in this order: held from outside (low wins when
// both levels are held), else driven by the chip's outputs on it (low wins on contention), else
// high, from the chip's internal pull-ups. Every pin reads the level of its net, outputs included.
#include "Pins.h"

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

class CBoard {
public:
    CBoard();

    void Wire(int pinA, int pinB);
    // GPIOL bit i wired to GPIOH bit i, for every i.
    void Loopback();
    void Hold(int pin, Level level);
    // A drive from outside that starts high at clock time 0 and toggles every half period.
    void SquareWave(int pin, std::uint32_t periodMs);
    void SquareWaveNanos(int pin, std::uint64_t periodNanos);
    // A drive from outside whose level is a function of the clock time in nanoseconds.
    void Signal(int pin, std::function<bool(std::uint64_t nanos)> level);
    // Takes away whatever drives the pin from outside.
    void Release(int pin);

    // The level of every pin (bit i = pin i) at the given clock time while the chip drives the
    // pins whose `outputs` bit is set to their `data` bit.
    std::uint16_t Levels(std::uint16_t outputs, std::uint16_t data, std::uint64_t nowMicros) const
    {
        return LevelsAtNanos(outputs, data, nowMicros * 1000u);
    }
    // The same at a time in nanoseconds, for an engine that samples between microseconds.
    std::uint16_t LevelsAtNanos(std::uint16_t outputs, std::uint16_t data, std::uint64_t nowNanos) const;

private:
    enum class Outside : std::uint8_t { None, Low, High, Square, Signal };

    std::array<std::uint8_t, kPinCount> m_net;  // a net is named by one of its pins
    std::array<Outside, kPinCount> m_outside;
    std::array<std::uint64_t, kPinCount> m_periodNanos;
    std::array<std::function<bool(std::uint64_t)>, kPinCount> m_signal;
};

}  // namespace sim

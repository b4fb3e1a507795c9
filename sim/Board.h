#pragma once
// The board around one chip interface: wires between its pins and drives from outside.
//
// Wires join pins into nets. A net's level is, in this order: held from outside (low wins when
// both levels are held), else driven by the chip's outputs on it (low wins on contention), else
// high, from the chip's internal pull-ups. Every pin reads the level of its net, outputs included.
#include "Pins.h"

#include <array>
#include <cstdint>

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
    // Takes away whatever drives the pin from outside.
    void Release(int pin);

    // The level of every pin (bit i = pin i) at the given clock time while the chip drives the
    // pins whose `outputs` bit is set to their `data` bit.
    std::uint16_t Levels(std::uint16_t outputs, std::uint16_t data, std::uint64_t nowMicros) const;

private:
    enum class Outside : std::uint8_t { None, Low, High, Square };

    std::array<std::uint8_t, kPinCount> m_net;  // a net is named by one of its pins
    std::array<Outside, kPinCount> m_outside;
    std::array<std::uint32_t, kPinCount> m_periodMs;
};

}  // namespace sim

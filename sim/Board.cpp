/*
 * Works out pin levels for a set of wired pins. m_net gives each pin the number of its net, and
 * the wiring calls merge nets by renumbering; the drive calls record one outside source per pin, a
 * new one replacing the old. LevelsAtNanos combines both with the chip's outputs at a given time
 * and changes nothing on the board.
 */
#include "Board.h"

namespace sim {

CBoard::CBoard() : m_outside{}, m_periodNanos{}
{
    // At first each pin is a net of its own.
    for (int pin = 0; pin < kPinCount; ++pin)
        m_net[pin] = static_cast<std::uint8_t>(pin);
}

// Renumbers the whole net of pinB, so wires chain: after Wire(0, 8) and Wire(8, 9), pins 0, 8 and
// 9 all carry net 0. Wiring pins of the same net changes nothing.
void CBoard::Wire(int pinA, int pinB)
{
    const std::uint8_t from = m_net[pinB];
    const std::uint8_t to = m_net[pinA];
    for (auto& net : m_net) {
        if (net == from)
            net = to;
    }
}

void CBoard::Loopback()
{
    for (int bit = 0; bit < 8; ++bit)
        Wire(bit, 8 + bit);
}

void CBoard::Hold(int pin, Level level) { m_outside[pin] = level == Low ? Outside::Low : Outside::High; }

void CBoard::SquareWave(int pin, std::uint32_t periodMs)
{
    SquareWaveNanos(pin, std::uint64_t{periodMs > 0 ? periodMs : 1} * 1'000'000u);
}

void CBoard::SquareWaveNanos(int pin, std::uint64_t periodNanos)
{
    m_outside[pin] = Outside::Square;
    // A period of at least 2 keeps the half period in LevelsAtNanos from being zero, which it
    // divides by.
    m_periodNanos[pin] = periodNanos > 1 ? periodNanos : 2;
}

void CBoard::Signal(int pin, std::function<bool(std::uint64_t nanos)> level)
{
    m_outside[pin] = Outside::Signal;
    m_signal[pin] = std::move(level);
}

void CBoard::Release(int pin) { m_outside[pin] = Outside::None; }

std::uint16_t CBoard::LevelsAtNanos(std::uint16_t outputs, std::uint16_t data, std::uint64_t nowNanos) const
{
    // Per net: bit 0 held low, bit 1 held high, bit 2 driven low, bit 3 driven high.
    std::array<std::uint8_t, kPinCount> drives{};
    for (int pin = 0; pin < kPinCount; ++pin) {
        std::uint8_t& d = drives[m_net[pin]];
        Outside outside = m_outside[pin];
        // With a period of 10 ns the half is 5, so times 0 to 4 give high and 5 to 9 low.
        if (outside == Outside::Square)
            outside = (nowNanos / (m_periodNanos[pin] / 2)) % 2 == 0 ? Outside::High : Outside::Low;
        else if (outside == Outside::Signal)
            outside = m_signal[pin](nowNanos) ? Outside::High : Outside::Low;
        if (outside == Outside::Low)
            d |= 1u;
        else if (outside == Outside::High)
            d |= 2u;
        if ((outputs >> pin) & 1u)
            d |= ((data >> pin) & 1u) != 0 ? 8u : 4u;
    }

    std::uint16_t levels = 0;
    for (int pin = 0; pin < kPinCount; ++pin) {
        const std::uint8_t d = drives[m_net[pin]];
        bool high;
        // Outside drives are looked at before the chip's: a net held high and driven low has d =
        // 6, and d & 3 is 2, so it reads high.
        if (d & 3u)
            high = (d & 1u) == 0;
        else if (d & 12u)
            high = (d & 4u) == 0;
        else
            high = true;
        if (high)
            levels = static_cast<std::uint16_t>(levels | (1u << pin));
    }
    return levels;
}

}  // namespace sim

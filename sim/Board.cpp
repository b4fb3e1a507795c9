#include "Board.h"

namespace sim {

CBoard::CBoard() : m_outside{}, m_periodMs{}
{
    for (int pin = 0; pin < kPinCount; ++pin)
        m_net[pin] = static_cast<std::uint8_t>(pin);
}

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
    m_outside[pin] = Outside::Square;
    m_periodMs[pin] = periodMs > 0 ? periodMs : 1;
}

void CBoard::Release(int pin) { m_outside[pin] = Outside::None; }

std::uint16_t CBoard::Levels(std::uint16_t outputs, std::uint16_t data, std::uint64_t nowMicros) const
{
    // Per net: bit 0 held low, bit 1 held high, bit 2 driven low, bit 3 driven high.
    std::array<std::uint8_t, kPinCount> drives{};
    for (int pin = 0; pin < kPinCount; ++pin) {
        std::uint8_t& d = drives[m_net[pin]];
        Outside outside = m_outside[pin];
        if (outside == Outside::Square) {
            const std::uint64_t halfPeriod = std::uint64_t{m_periodMs[pin]} * 500u;
            outside = (nowMicros / halfPeriod) % 2 == 0 ? Outside::High : Outside::Low;
        }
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

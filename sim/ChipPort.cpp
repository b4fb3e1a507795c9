#include "ChipPort.h"

#include "driver/Clock.h"

#include <algorithm>
#include <limits>

namespace sim {

namespace {
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
}  // namespace

CCallTime CChipPort::Now() const { return CCallTime(m_clock != nullptr ? *m_clock : Clock()); }

void CChipPort::Restart()
{
    SetBitMode(0);
    m_pending.clear();
    m_rx.clear();
    m_arrivals.clear();
}

void CChipPort::SetBitMode(std::uint8_t mode)
{
    m_processor.Reset();
    m_mpsse = mode == 2 && m_hasMpsse;
}

void CChipPort::Write(const std::uint8_t* bytes, std::size_t length)
{
    CCallTime now = Now();
    Write(bytes, length, now);
}

void CChipPort::Write(const std::uint8_t* bytes, std::size_t length, CCallTime& now)
{
    Update(now);
    if (!m_mpsse)
        return;
    for (std::size_t i = 0; i < length; ++i) {
        m_answers.clear();
        const bool flush = m_processor.Feed(bytes[i], m_board, now, m_answers);
        if (!m_mute && !m_answers.empty()) {
            if (m_pending.empty())
                m_pendingSince = now.Now();
            m_pending.insert(m_pending.end(), m_answers.begin(), m_answers.end());
            while (m_pending.size() >= kPacketPayload) {
                Send(kPacketPayload);
                m_pendingSince = now.Now();
            }
        }
        if (flush)
            Send(m_pending.size());
    }
    Update(now);
}

std::size_t CChipPort::Ready()
{
    CCallTime now = Now();
    return Ready(now);
}

std::size_t CChipPort::Ready(CCallTime& now)
{
    Update(now);
    return m_rx.size();
}

std::size_t CChipPort::Take(std::uint8_t* out, std::size_t capacity)
{
    CCallTime now = Now();
    return Take(out, capacity, now);
}

std::size_t CChipPort::Take(std::uint8_t* out, std::size_t capacity, CCallTime& now)
{
    Update(now);
    const std::size_t count = std::min(capacity, m_rx.size());
    std::copy_n(m_rx.begin(), count, out);
    m_rx.erase(m_rx.begin(), m_rx.begin() + static_cast<std::ptrdiff_t>(count));
    return count;
}

std::optional<std::uint64_t> CChipPort::NextArrival() const
{
    std::uint64_t next = kNever;
    if (!m_pending.empty())
        next = m_pendingSince + std::uint64_t{m_latencyMs} * 1000u;
    if (!m_arrivals.empty())
        next = std::min(next, m_arrivals.front().atMicros);
    if (next == kNever)
        return std::nullopt;
    return next;
}

void CChipPort::Arrive(std::vector<std::uint8_t> bytes, std::uint64_t atMicros)
{
    const auto later = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), atMicros,
                                        [](std::uint64_t t, const Arrival& a) { return t < a.atMicros; });
    m_arrivals.insert(later, Arrival{atMicros, std::move(bytes)});
}

void CChipPort::PurgeReceive()
{
    CCallTime now = Now();
    PurgeReceive(now);
}

void CChipPort::PurgeReceive(CCallTime& now)
{
    Update(now);
    m_pending.clear();
    m_rx.clear();
}

void CChipPort::PurgeTransmit() { m_processor.DropPartial(); }

void CChipPort::Deliver(CCallTime& now)
{
    const std::uint64_t nowMicros = now.Now();
    for (;;) {
        const std::uint64_t answersDue = m_pending.empty() ? kNever : m_pendingSince + std::uint64_t{m_latencyMs} * 1000u;
        const std::uint64_t arrivalDue = m_arrivals.empty() ? kNever : m_arrivals.front().atMicros;
        if (std::min(answersDue, arrivalDue) > nowMicros)
            return;
        if (arrivalDue <= answersDue) {
            m_rx.insert(m_rx.end(), m_arrivals.front().bytes.begin(), m_arrivals.front().bytes.end());
            m_arrivals.erase(m_arrivals.begin());
        } else {
            Send(m_pending.size());
        }
    }
}

void CChipPort::Send(std::size_t count)
{
    // Byte by byte: the deque's range insert costs more than the one or two bytes of a pin answer.
    for (std::size_t i = 0; i < count; ++i)
        m_rx.push_back(m_pending[i]);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace sim

/*
 * Simulates the data path of one chip interface, from the bytes the host writes to those it reads
 * back. Written bytes set the bit-bang latch or feed the MPSSE command processor; answers gather
 * in m_pending and move to m_rx, from which Take serves the host. Without a timing a write runs
 * its commands at once; with one they queue in m_commands, and RunEngine works them off against
 * the clock. The calls without a time argument make one CCallTime and pass it down, so the steps
 * of a call share one time.
 */
#include "ChipPort.h"

#include "driver/Clock.h"

#include <algorithm>
#include <limits>

namespace sim {

namespace {
// Stands for "nothing due": later than any real time, so std::min passes over it.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
}  // namespace

CCallTime CChipPort::Now() const { return CCallTime(m_clock != nullptr ? *m_clock : Clock()); }

// The timing, the abilities and the latency stay as they were set; only the mode, the queues and
// the engine's waiting state go back.
void CChipPort::Restart()
{
    SetBitMode(0);
    m_pending.clear();
    m_rx.clear();
    m_arrivals.clear();
    m_commands.clear();
    m_full = false;
    m_released = 0;
}

// Commands queued under the old timing are dropped, while answers already made stay in m_pending.
void CChipPort::SetTiming(std::optional<MpsseTiming> timing)
{
    m_timing = timing;
    m_commands.clear();
    m_full = false;
    m_released = 0;
}

void CChipPort::SetAbility(const Ability& ability)
{
    m_ability = ability;
    m_processor.SetHighByte(ability.highByte);
}

void CChipPort::SetBitMode(std::uint8_t mode) { SetBitMode(0, mode); }

// A refused mode returns false before anything changes. Mode 2 on a chip without MPSSE is accepted
// but leaves m_mpsse false, and Write then takes bytes without any effect.
bool CChipPort::SetBitMode(std::uint8_t mask, std::uint8_t mode)
{
    if (mode != 0x00 && mode != 0x01 && mode != 0x02 && mode != 0x04 && !(mode == 0x20 && m_ability.cbus))
        return false;
    m_processor.Reset();
    m_mpsse = mode == 2 && m_hasMpsse;
    m_mode = mode;
    if (mode == 0x01 || mode == 0x04) {
        m_bbOutputs = static_cast<std::uint16_t>(mask & m_ability.dataPins);
    } else if (mode == 0x20) {
        // The mask's high nibble holds the directions, the low one the levels. With all four pins
        // usable, 0x31 makes pins 0 and 1 outputs, pin 0 high and pin 1 low.
        m_cbusDirections = static_cast<std::uint8_t>((mask >> 4) & m_ability.cbusIo);
        m_cbusLevels = static_cast<std::uint8_t>(mask & 0x0F);
        m_bbOutputs = 0;
        m_bbData = 0;
        for (int i = 0; i < 4; ++i) {
            const int bit = m_ability.cbusBits[i];
            // A negative bit means the pin has no place on the board; ReadPins answers for it from
            // the nibbles kept above.
            if (bit < 0 || ((m_cbusDirections >> i) & 1u) == 0)
                continue;
            m_bbOutputs = static_cast<std::uint16_t>(m_bbOutputs | (1u << bit));
            m_bbData = static_cast<std::uint16_t>(m_bbData | (((m_cbusLevels >> i) & 1u) << bit));
        }
    } else {
        // The data latch idles high, as the UART lines do: the first sync sample reads 0xFF.
        m_bbOutputs = 0;
        m_bbData = 0x00FF;
    }
    return true;
}

std::uint8_t CChipPort::ReadPins()
{
    CCallTime now = Now();
    return ReadPins(now);
}

std::uint8_t CChipPort::ReadPins(CCallTime& now)
{
    Update(now);
    const std::uint16_t outputs = m_mpsse ? m_processor.Outputs() : m_bbOutputs;
    const std::uint16_t data = m_mpsse ? m_processor.Data() : m_bbData;
    const std::uint16_t levels = m_board.Levels(outputs, data, now.Now());
    if (m_mode == 0x20) {
        std::uint8_t nibble = 0;
        for (int i = 0; i < 4; ++i) {
            const int bit = m_ability.cbusBits[i];
            const bool output = (m_cbusDirections >> i) & 1u;
            // A pin without a board bit reads high as an input and its own set level as an output.
            // The others read the net, so a wire or an outside drive shows.
            const bool high = bit >= 0 ? ((levels >> bit) & 1u) != 0 : !output || ((m_cbusLevels >> i) & 1u) != 0;
            nibble = static_cast<std::uint8_t>(nibble | (high ? 1u << i : 0u));
        }
        return nibble;
    }
    return static_cast<std::uint8_t>(levels & m_ability.dataPins);
}

// Queues answers and sends each full packet at once; a rest waits for a flush or the latency
// timer, which starts with the first byte put into an empty queue. A muted port loses the answers
// here.
void CChipPort::Hold(const std::vector<std::uint8_t>& answers, CCallTime& now)
{
    if (m_mute || answers.empty())
        return;
    if (m_pending.empty())
        m_pendingSince = now.Now();
    m_pending.insert(m_pending.end(), answers.begin(), answers.end());
    while (m_pending.size() >= kPacketPayload) {
        Send(kPacketPayload);
        m_pendingSince = now.Now();
    }
}

void CChipPort::BitBangWrite(const std::uint8_t* bytes, std::size_t length, CCallTime& now)
{
    m_answers.clear();
    for (std::size_t i = 0; i < length; ++i) {
        // Sync mode samples before the new byte reaches the pins, so each answer shows the effect
        // of the byte before it. With bit 0 as output, eight data pins, a free board and the latch
        // at 0xFF, writing 00 00 answers FF FE.
        if (m_mode == 0x04)
            m_answers.push_back(static_cast<std::uint8_t>(m_board.Levels(m_bbOutputs, m_bbData, now.Now()) & m_ability.dataPins));
        m_bbData = static_cast<std::uint16_t>((m_bbData & 0xFF00) | bytes[i]);
    }
    Hold(m_answers, now);
}

std::size_t CChipPort::Write(const std::uint8_t* bytes, std::size_t length)
{
    CCallTime now = Now();
    return Write(bytes, length, now);
}

std::size_t CChipPort::Write(const std::uint8_t* bytes, std::size_t length, CCallTime& now)
{
    Update(now);
    if (!m_mpsse) {
        if (m_mode == 0x01 || m_mode == 0x04)
            BitBangWrite(bytes, length, now);
        Update(now);
        return length;
    }
    if (m_timing) {
        // Only what fits is taken, and the caller has to offer the rest again: with a FIFO of 1024
        // bytes and 1000 queued, 100 offered bytes give 24 taken. The inner min keeps the unsigned
        // difference from wrapping.
        const std::size_t taken =
            std::min(length, m_timing->commandFifoBytes - std::min(m_timing->commandFifoBytes, m_commands.size()));
        // An empty queue means the engine was idle, so it starts from now, not from the end of its
        // last command. The gap is logged once pins have been read. If the last command's cost
        // reaches past now, max keeps the later time.
        if (m_commands.empty() && taken > 0) {
            const std::uint64_t nowTicks = now.Now() * (MpsseTiming::kMasterHz / 1'000'000);
            if (nowTicks > m_engineTicks && m_processor.PinReads() > 0)
                LogStall({m_engineTicks, nowTicks - m_engineTicks, m_processor.PinReads(), true});
            m_engineTicks = std::max(m_engineTicks, nowTicks);
        }
        m_commands.insert(m_commands.end(), bytes, bytes + taken);
        RunEngine(now);
        return taken;
    }
    for (std::size_t i = 0; i < length; ++i) {
        m_answers.clear();
        const bool flush = m_processor.Feed(bytes[i], m_board, now, m_answers);
        Hold(m_answers, now);
        if (flush)
            Send(m_pending.size());
    }
    Update(now);
    return length;
}

std::uint64_t CChipPort::NextRoomMicros(std::size_t wanted) const
{
    // Each command is a byte at least and takes a command's time at least.
    const std::size_t bytes = std::min({wanted, m_commands.size(), std::size_t{512}});
    // An estimate that may come early, so the caller has to look again. With the engine at tick
    // 6000, 60 bytes and 10 ticks a command, 6600 / 60 + 1 gives 111 microseconds.
    return (m_engineTicks + bytes * (m_timing ? m_timing->commandTicks : 0)) / (MpsseTiming::kMasterHz / 1'000'000) + 1;
}

// Needs m_timing to be set. Runs queued commands whose start time has come; the last may end after
// now, and m_engineTicks then stays ahead, which delays the next run by that much.
void CChipPort::RunEngine(CCallTime& now)
{
    constexpr std::uint64_t kTicksPerMicro = MpsseTiming::kMasterHz / 1'000'000;
    const std::uint64_t nowMicros = now.Now();
    const std::uint64_t nowTicks = nowMicros * kTicksPerMicro;
    if (!m_arrivals.empty())
        Deliver(now);
    SendTimed(nowMicros);
    // Room in the answer FIFO again: the engine goes on from the time the host made it.
    if (m_full && m_pending.size() < m_timing->answerFifoBytes) {
        m_full = false;
        m_engineTicks = std::max(m_engineTicks, nowTicks);
        LogStall({m_waitSince, m_engineTicks - m_waitSince, m_processor.PinReads(), false});
    }
    while (!m_commands.empty() && !m_full && m_engineTicks <= nowTicks) {
        const std::uint8_t byte = m_commands.front();
        // A pin read with no room for its answer stays at the front of the queue. Sending as of
        // the engine's own time may still make room; otherwise the engine stops until a later run
        // finds some. A muted port makes no answers and never waits.
        if (!m_mute && m_processor.StartsPinRead(byte) && m_pending.size() >= m_timing->answerFifoBytes) {
            SendTimed(m_engineTicks / kTicksPerMicro);
            if (m_pending.size() >= m_timing->answerFifoBytes) {
                m_full = true;
                m_waitSince = m_engineTicks;
                break;
            }
        }
        m_commands.pop_front();
        // Ticks of 60 MHz are 50/3 ns.
        m_processor.SampleAt(m_engineTicks * 50 / 3);
        m_answers.clear();
        const bool flush = m_processor.Feed(byte, m_board, now, m_answers);
        const CCommandProcessor::Cost cost = m_processor.LastCost();
        const std::uint64_t at = m_engineTicks / kTicksPerMicro;
        if (!m_mute && !m_answers.empty()) {
            if (m_pending.empty())
                m_pendingSince = at;
            m_pending.insert(m_pending.end(), m_answers.begin(), m_answers.end());
        }
        // Covers only the answers made so far; later ones wait for their own reason to be sent.
        if (flush)
            m_released = m_pending.size();
        m_engineTicks += cost.commands * m_timing->commandTicks + cost.clockPeriods * m_processor.ClockPeriodTicks();
        if (m_released > 0 || m_pending.size() >= kPacketPayload)
            SendTimed(at);
    }
    // Takes the fixed sample time away again, so it does not outlast this run.
    m_processor.SampleAt(std::nullopt);
    SendTimed(nowMicros);
}

// Keeps the first kStallLog stalls and drops later ones, so a long run cannot grow the log without
// end.
void CChipPort::LogStall(const EngineStall& stall)
{
    if (m_stalls.size() < kStallLog)
        m_stalls.push_back(stall);
}

// Three things make answers sendable: a flush (m_released), whole packets, and the latency time,
// which frees everything. The room in the host buffer then limits them: of 40 released bytes with
// room for 10, 10 go and 30 stay released.
void CChipPort::SendTimed(std::uint64_t atMicros)
{
    if (m_pending.empty())
        return;
    const std::size_t room = m_timing->hostBufferBytes - std::min(m_timing->hostBufferBytes, m_rx.size());
    if (room == 0)
        return;
    std::size_t sendable = m_released;
    if (m_pending.size() >= kPacketPayload)
        sendable = std::max(sendable, m_pending.size() / kPacketPayload * kPacketPayload);
    if (atMicros >= m_pendingSince + std::uint64_t{m_latencyMs} * 1000u)
        sendable = m_pending.size();
    const std::size_t count = std::min(sendable, room);
    if (count == 0)
        return;
    Send(count);
    m_released -= std::min(m_released, count);
    if (!m_pending.empty())
        m_pendingSince = atMicros;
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
    // Reading is what frees a blocked engine, so it runs on here and not only at the next write.
    if (m_timing && count > 0)
        RunEngine(now);  // the room made may let the chip send, and its engine go on
    return count;
}

// The earliest time at which m_rx may grow, or nothing when no event is in sight. With a timing it
// can be too early, so a waiting caller has to check again. A full engine adds no time, since it
// waits for the host.
std::optional<std::uint64_t> CChipPort::NextArrival() const
{
    std::uint64_t next = kNever;
    if (!m_pending.empty())
        next = m_pendingSince + std::uint64_t{m_latencyMs} * 1000u;
    if (m_timing && !m_commands.empty() && !m_full) {
        // At the earliest when the engine has made the rest of a packet or run what it has,
        // one command a byte.
        const std::size_t missing = kPacketPayload - m_pending.size() % kPacketPayload;
        const std::uint64_t ticks = m_engineTicks + std::min(missing, m_commands.size()) * m_timing->commandTicks;
        next = std::min(next, ticks / (MpsseTiming::kMasterHz / 1'000'000) + 1);
    }
    if (!m_arrivals.empty())
        next = std::min(next, m_arrivals.front().atMicros);
    if (next == kNever)
        return std::nullopt;
    return next;
}

void CChipPort::Arrive(std::vector<std::uint8_t> bytes, std::uint64_t atMicros)
{
    // Keeps the list sorted, as Deliver looks only at the front; upper_bound puts equal times in
    // the order they were added.
    const auto later = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), atMicros,
                                        [](std::uint64_t t, const Arrival& a) { return t < a.atMicros; });
    m_arrivals.insert(later, Arrival{atMicros, std::move(bytes)});
}

void CChipPort::PurgeReceive()
{
    CCallTime now = Now();
    PurgeReceive(now);
}

// Arrivals still to come are kept and reach the host later. With a timing, the queued commands go
// on too, now that there is room.
void CChipPort::PurgeReceive(CCallTime& now)
{
    Update(now);
    m_pending.clear();
    m_rx.clear();
    m_released = 0;
    if (m_timing)
        RunEngine(now);
}

// Drops the commands not yet run, including one fed only in part; answers already made stay.
void CChipPort::PurgeTransmit()
{
    m_processor.DropPartial();
    m_commands.clear();
}

void CChipPort::Deliver(CCallTime& now)
{
    const std::uint64_t nowMicros = now.Now();
    // Merges strays and answers by due time, strays first on a tie. Answers pending since 5000
    // with a latency of 16 ms are due at 21000, so a stray due at 20000 goes ahead of them. Each
    // pass empties m_pending or removes one arrival, so the loop ends.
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

// The count must not exceed m_pending.size(), since nothing here checks it.
void CChipPort::Send(std::size_t count)
{
    // Byte by byte: the deque's range insert costs more than the one or two bytes of a pin answer.
    for (std::size_t i = 0; i < count; ++i)
        m_rx.push_back(m_pending[i]);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace sim

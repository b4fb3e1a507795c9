#pragma once
// One interface of a simulated FTDI chip at byte level: the bytes the host writes go in, the
// bytes the host may read come out, both on the clock seam (Clock(), or a clock of its own for a
// chip that runs on another thread than the program). Below it are the MPSSE
// command processor and the board; above it sits the driver (or a USB-level emulator).
//
// Answer bytes wait in the chip until the latency timer expires (bytes pending since t are sent
// at t + latency), until Send Immediate (0x87), or until a high-speed packet's worth (510 bytes)
// is waiting. Latency 0 sends at once. Outside MPSSE mode written bytes are not interpreted.
#include "Board.h"
#include "CallTime.h"
#include "CommandProcessor.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class IClock;

namespace sim {

class CChipPort {
public:
    static constexpr std::size_t kPacketPayload = 510;  // 512-byte packet less 2 status bytes

    // clock: the time base of this port only (not owned); null follows the current Clock().
    explicit CChipPort(bool hasMpsse, IClock* clock = nullptr) : m_hasMpsse(hasMpsse), m_clock(clock) {}

    CBoard& Board() { return m_board; }
    const CCommandProcessor& Processor() const { return m_processor; }
    bool HasMpsse() const { return m_hasMpsse; }

    // As the driver's open leaves it: bit mode reset, both directions empty.
    void Restart();

    void SetLatency(std::uint8_t ms) { m_latencyMs = ms; }
    std::uint8_t Latency() const { return m_latencyMs; }

    // Mode 0 holds the MPSSE in reset; mode 2 (on a chip that has one) starts it afresh with all
    // pins inputs. Any other mode leaves the MPSSE off.
    void SetBitMode(std::uint8_t mode);
    bool InMpsse() const { return m_mpsse; }

    // A mute MPSSE still obeys its commands but sends no answer.
    void SetMute(bool mute) { m_mute = mute; }

    void Write(const std::uint8_t* bytes, std::size_t length);
    // Bytes the host can take now.
    std::size_t Ready();
    // Takes up to `capacity` ready bytes; returns how many.
    std::size_t Take(std::uint8_t* out, std::size_t capacity);
    // The same within one driver call, whose time (on this port's clock) is read once at most.
    void Write(const std::uint8_t* bytes, std::size_t length, CCallTime& now);
    std::size_t Ready(CCallTime& now);
    std::size_t Take(std::uint8_t* out, std::size_t capacity, CCallTime& now);
    // Clock time at which more bytes will become ready, if any are on their way.
    std::optional<std::uint64_t> NextArrival() const;

    // Bytes from nowhere that reach the host's receive queue at the given clock time.
    void Arrive(std::vector<std::uint8_t> bytes, std::uint64_t atMicros);

    void PurgeReceive();  // the host's queue and the answers waiting in the chip
    void PurgeReceive(CCallTime& now);
    void PurgeTransmit();  // a command not yet complete

private:
    CCallTime Now() const;
    // Moves what is due by now into the host's queue; reads the time only when something waits.
    void Update(CCallTime& now)
    {
        // Most calls find nothing held: they cost no call and no clock read.
        if (!m_pending.empty() || !m_arrivals.empty())
            Deliver(now);
    }
    void Deliver(CCallTime& now);
    void Send(std::size_t count);

    struct Arrival {
        std::uint64_t atMicros;
        std::vector<std::uint8_t> bytes;
    };

    const bool m_hasMpsse;
    IClock* m_clock;
    CBoard m_board;
    CCommandProcessor m_processor;
    bool m_mpsse = false;
    bool m_mute = false;
    std::uint8_t m_latencyMs = 16;

    std::vector<std::uint8_t> m_pending;  // answers held in the chip
    std::uint64_t m_pendingSince = 0;
    std::deque<std::uint8_t> m_rx;        // the host's receive queue
    std::vector<Arrival> m_arrivals;      // in order of time
    std::vector<std::uint8_t> m_answers;  // scratch
};

}  // namespace sim

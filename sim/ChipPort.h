#pragma once
// One interface of a simulated FTDI chip at byte level: the bytes the host writes go in, the
// bytes the host may read come out, both on the clock seam (Clock(), or a clock of its own for a
// chip that runs on another thread than the program). Below it are the MPSSE
// command processor and the board; above it sits the driver (or a USB-level emulator).
//
// Answer bytes wait in the chip until the latency timer expires (bytes pending since t are sent
// at t + latency), until Send Immediate (0x87), or until a high-speed packet's worth (510 bytes)
// is waiting. Latency 0 sends at once.
//
// The other bit modes, as far as the interface's port has them: asynchronous bit-bang (0x01)
// drives the data pins the mask makes outputs at the level of the last byte written;
// synchronous bit-bang (0x04) does the same and answers every byte with the pins as they were
// just before it, one byte behind; CBUS bit-bang (0x20) takes its directions from the mask's
// high nibble and its levels from the low nibble, on the pins the EEPROM sets up as I/O (on
// the board bits of Ability::cbusBits; a pin on none reads its own level, or high as an
// input). ReadPins is the pin-read request: the data pins, or the CBUS nibble in
// CBUS mode. In reset mode (0x00) written bytes drive nothing.
//
// With a timing model (SetTiming) the MPSSE runs in clock time: written bytes wait in its
// command FIFO and each command takes its time (pin reads sample the board when they run);
// answers wait in its answer FIFO until sent, and are sent only while the driver's receive
// buffer on the host has room. An answer FIFO that is full stops the engine until the host reads
// (a stall, logged); a write finds room only as the engine empties its command FIFO. Without
// one every command runs at once, at the time of the write.
#include "Board.h"
#include "CallTime.h"
#include "CommandProcessor.h"
#include "MpsseTiming.h"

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

    // What the interface has, from its port: an MPSSE high byte, data pins, a CBUS port and
    // which of its pins are I/O.
    struct Ability {
        bool highByte = true;
        std::uint8_t dataPins = 0xFF;
        bool cbus = false;
        std::uint8_t cbusIo = 0x0F;
        int cbusBits[4] = {8, 9, 10, 11};  // the board bit of each CBUS pin; -1: none
    };
    void SetAbility(const Ability& ability);
    // Which CBUS pins are I/O, as the EEPROM says (bit i: CBUS pin i).
    void SetCbusIo(std::uint8_t io) { m_ability.cbusIo = static_cast<std::uint8_t>(io & 0x0F); }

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
    // The mode with its mask; false for a mode the interface does not have (the MPSSE excepted:
    // a chip without one takes mode 2 and stays silent).
    bool SetBitMode(std::uint8_t mask, std::uint8_t mode);
    bool InMpsse() const { return m_mpsse; }
    std::uint8_t Mode() const { return m_mode; }
    std::uint8_t ReadPins();
    std::uint8_t ReadPins(CCallTime& now);

    // A mute MPSSE still obeys its commands but sends no answer.
    void SetMute(bool mute) { m_mute = mute; }

    // Runs the engine in clock time from now on; null: every command at once, as before.
    void SetTiming(std::optional<MpsseTiming> timing);
    const std::optional<MpsseTiming>& Timing() const { return m_timing; }
    // The intervals the engine stood still (timing model only), the first kStallLog of them.
    const std::vector<EngineStall>& Stalls() const { return m_stalls; }
    void ClearStalls() { m_stalls.clear(); }
    static constexpr std::size_t kStallLog = 4096;

    // Returns how many bytes the chip took: all, except with a timing model and a full
    // command FIFO.
    std::size_t Write(const std::uint8_t* bytes, std::size_t length);
    // Bytes the host can take now.
    std::size_t Ready();
    // Takes up to `capacity` ready bytes; returns how many.
    std::size_t Take(std::uint8_t* out, std::size_t capacity);
    // The same within one driver call, whose time (on this port's clock) is read once at most.
    std::size_t Write(const std::uint8_t* bytes, std::size_t length, CCallTime& now);
    // Clock time at which the command FIFO will have room for more bytes, up to `wanted`
    // (timing model): a time to look again, never later than the room comes.
    std::uint64_t NextRoomMicros(std::size_t wanted) const;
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
        if (m_timing) {
            RunEngine(now);
            return;
        }
        // Most calls find nothing held: they cost no call and no clock read.
        if (!m_pending.empty() || !m_arrivals.empty())
            Deliver(now);
    }
    void Deliver(CCallTime& now);
    void Send(std::size_t count);
    // The timing model: runs the engine up to the call's time; sends what may go to the host.
    void RunEngine(CCallTime& now);
    void SendTimed(std::uint64_t atMicros);
    void LogStall(const EngineStall& stall);

    struct Arrival {
        std::uint64_t atMicros;
        std::vector<std::uint8_t> bytes;
    };

    // Drives the bit-bang modes' data byte, queueing the sync mode's sample of the pins first.
    void BitBangWrite(const std::uint8_t* bytes, std::size_t length, CCallTime& now);
    // Queues answers to be read, sending each packet as it fills.
    void Hold(const std::vector<std::uint8_t>& answers, CCallTime& now);

    const bool m_hasMpsse;
    Ability m_ability;
    std::uint8_t m_mode = 0;
    std::uint16_t m_bbOutputs = 0;  // the bit-bang modes' outputs and levels, board bits
    std::uint16_t m_bbData = 0x00FF;
    std::uint8_t m_cbusDirections = 0;
    std::uint8_t m_cbusLevels = 0;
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

    std::optional<MpsseTiming> m_timing;
    std::deque<std::uint8_t> m_commands;  // the command FIFO
    std::uint64_t m_engineTicks = 0;      // when the engine takes its next byte
    bool m_full = false;                  // waiting for room in the answer FIFO since m_waitSince
    std::uint64_t m_waitSince = 0;
    std::size_t m_released = 0;  // leading bytes of m_pending that Send Immediate lets go
    std::vector<EngineStall> m_stalls;
};

}  // namespace sim

#pragma once
// The MPSSE command processor of one chip interface: takes the written bytes one by one and
// produces the answer bytes, as FTDI's MPSSE command set describes it.
//
// Known: 0x80/0x82 (data, then direction, of the low/high pins), 0x81/0x83 (answer one byte with
// the levels of the low/high pins), 0x84/0x85 (internal loopback on/off), 0x86 (clock divisor,
// two bytes), 0x87 (send immediate), 0x8A-0x8D and 0x96/0x97 (clock options, no arguments),
// 0x8E (one byte), 0x8F and 0x9E (two bytes each), and the data shifting commands with bit 7
// clear (0x10-0x3F and the TMS commands). A byte with bit 7 set that is none of these is
// answered with 0xFA and the byte itself. Other bytes with bit 7 clear are ignored.
//
// The shifting commands are followed to their length so that the stream stays in step; what
// they read is not clocked bit by bit: every read byte is the looped-back written byte under
// internal loopback, else 0xFF or 0x00 after the level of the data input pin (GPIOL2).
#include "CallTime.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

class CBoard;

class CCommandProcessor {
public:
    CCommandProcessor() { Reset(); }

    // As after power-up or a bit-mode reset: all pins inputs, no half-received command.
    void Reset();
    // Forgets a half-received command.
    void DropPartial();
    // Without a high byte (FT4232H) 0x82 and 0x83 are answered as bad commands.
    void SetHighByte(bool present) { m_highByte = present; }

    // Takes one written byte at the given clock time, sampling pins from the board, and appends
    // its answer bytes. Returns true for Send Immediate.
    bool Feed(std::uint8_t byte, const CBoard& board, CCallTime& now, std::vector<std::uint8_t>& answers);

    std::uint16_t Outputs() const { return m_outputs; }  // direction bits, pin i = bit i
    std::uint16_t Data() const { return m_data; }
    std::uint16_t ClockDivisor() const { return m_divisor; }

    // For an engine that runs in clock time: what the byte just fed cost, as commands decoded and
    // periods of the shift clock TCK (the clock-only commands 0x8E and 0x8F, data shifting).
    struct Cost {
        std::uint32_t commands;
        std::uint64_t clockPeriods;
    };
    Cost LastCost() const { return m_lastCost; }
    // One TCK period in ticks of the 60 MHz master clock: 0x86's divisor, after 0x8A (60 MHz)
    // or 0x8B (12 MHz, as after a reset).
    std::uint64_t ClockPeriodTicks() const { return (m_divideBy5 ? 10u : 2u) * (1u + std::uint64_t{m_divisor}); }
    // The pin reads sample the board at this time in nanoseconds instead of the call's time.
    void SampleAt(std::optional<std::uint64_t> nanos) { m_sampleNanos = nanos; }
    // Whether the next byte, fed now, would start a pin read (and so needs room for its answer).
    bool StartsPinRead(std::uint8_t byte) const { return m_state == State::Command && (byte == 0x81 || byte == 0x83); }
    std::uint64_t PinReads() const { return m_pinReads; }

private:
    enum class State : std::uint8_t { Command, Arguments, ShiftData };

    void Execute(const CBoard& board, CCallTime& now, std::vector<std::uint8_t>& answers);
    std::uint8_t ShiftAnswer(std::uint8_t written, const CBoard& board, CCallTime& now) const;

    State m_state = State::Command;
    std::uint8_t m_opcode = 0;
    std::uint8_t m_args[2] = {};
    std::uint8_t m_argCount = 0;
    std::uint8_t m_argsNeeded = 0;
    std::uint32_t m_dataLeft = 0;  // bytes still to come of a shifting command's data

    std::uint16_t m_outputs = 0;
    std::uint16_t m_data = 0;
    std::uint16_t m_divisor = 0;
    bool m_loopback = false;
    bool m_highByte = true;
    bool m_divideBy5 = true;
    Cost m_lastCost{};
    std::optional<std::uint64_t> m_sampleNanos;
    std::uint64_t m_pinReads = 0;

    std::uint16_t Sample(const CBoard& board, CCallTime& now) const;
};

}  // namespace sim

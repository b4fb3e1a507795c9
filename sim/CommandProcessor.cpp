/*
 * A state machine fed one byte at a time turns the host's command stream into pin states and
 * answer bytes. Feed looks up how many arguments an opcode takes, collects them and hands over to
 * Execute, which may in turn put the machine into a state that takes in shift data. Opcode,
 * arguments and the count of data bytes left persist between calls, so a command may be split
 * across writes. Every call overwrites m_lastCost, so an engine that charges time must read it
 * before feeding the next byte.
 */
#include "CommandProcessor.h"

#include "Board.h"

namespace sim {

namespace {

constexpr std::uint8_t kBadCommand = 0xFA;

// Data shifting opcode bits.
constexpr std::uint8_t kBitMode = 0x02;
constexpr std::uint8_t kWriteTdi = 0x10;
constexpr std::uint8_t kReadTdo = 0x20;
constexpr std::uint8_t kWriteTms = 0x40;

bool IsShift(std::uint8_t op)
{
    if (op >= 0x10 && op <= 0x3F)
        return (op & (kWriteTdi | kReadTdo)) != 0;
    switch (op) {
    case 0x4A:
    case 0x4B:
    case 0x6A:
    case 0x6B:
    case 0x6E:
    case 0x6F:
        return true;
    default:
        return false;
    }
}

// Argument bytes after the opcode; -1 for a byte that is no known command.
int ArgumentCount(std::uint8_t op)
{
    // Opcode 0x11 has neither bit 1 nor bit 6 set, so two length bytes follow; 0x13 has bit 1 set,
    // so one does.
    if (IsShift(op))
        return (op & (kBitMode | kWriteTms)) != 0 ? 1 : 2;  // bit count, or 16-bit byte count
    switch (op) {
    case 0x80:
    case 0x82:
    case 0x86:
    case 0x8F:
    case 0x9E:
        return 2;
    case 0x8E:
        return 1;
    case 0x81:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x87:
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8D:
    case 0x96:
    case 0x97:
        return 0;
    default:
        // The -1 makes Feed answer with 0xFA; with 0 the byte goes through Execute, which finds no
        // shift and does nothing.
        return (op & 0x80) != 0 ? -1 : 0;  // bit 7 clear and not a command: ignored
    }
}

}  // namespace

// The high-byte setting, the sampling time and the count of pin reads outlast a reset.
void CCommandProcessor::Reset()
{
    DropPartial();
    m_outputs = 0;
    m_data = 0;
    m_divisor = 0;
    m_loopback = false;
    m_divideBy5 = true;
}

void CCommandProcessor::DropPartial()
{
    m_state = State::Command;
    m_argCount = 0;
    m_argsNeeded = 0;
    m_dataLeft = 0;
}

bool CCommandProcessor::Feed(std::uint8_t byte, const CBoard& board, CCallTime& now, std::vector<std::uint8_t>& answers)
{
    m_lastCost = {};
    switch (m_state) {
    case State::Command: {
        const int count = !m_highByte && (byte == 0x82 || byte == 0x83) ? -1 : ArgumentCount(byte);
        // The state stays Command, so the byte after a bad one is read as a new opcode.
        if (count < 0) {
            answers.push_back(kBadCommand);
            answers.push_back(byte);
            m_lastCost = {1, 0};
            return false;
        }
        m_opcode = byte;
        m_argCount = 0;
        m_argsNeeded = static_cast<std::uint8_t>(count);
        if (count > 0) {
            m_state = State::Arguments;
            return false;
        }
        Execute(board, now, answers);
        return byte == 0x87;
    }
    case State::Arguments:
        m_args[m_argCount++] = byte;
        if (m_argCount == m_argsNeeded) {
            // The state is set before Execute runs, because a writing shift changes it to
            // ShiftData; set afterwards, its data would be read as opcodes.
            m_state = State::Command;
            Execute(board, now, answers);
        }
        return false;
    case State::ShiftData:
        m_lastCost = {0, 8};
        if ((m_opcode & kReadTdo) != 0)
            answers.push_back(ShiftAnswer(byte, board, now));
        // Execute sets the count to at least 1, so the decrement cannot wrap below zero.
        if (--m_dataLeft == 0)
            m_state = State::Command;
        return false;
    }
    return false;
}

std::uint16_t CCommandProcessor::Sample(const CBoard& board, CCallTime& now) const
{
    return m_sampleNanos ? board.LevelsAtNanos(m_outputs, m_data, *m_sampleNanos) : board.Levels(m_outputs, m_data, now.Now());
}

void CCommandProcessor::Execute(const CBoard& board, CCallTime& now, std::vector<std::uint8_t>& answers)
{
    m_lastCost = {1, 0};
    switch (m_opcode) {
    case 0x80:
        // Only bits 0 to 7 change, levels from the first argument and directions from the second;
        // the high pins keep theirs.
        m_data = static_cast<std::uint16_t>((m_data & 0xFF00u) | m_args[0]);
        m_outputs = static_cast<std::uint16_t>((m_outputs & 0xFF00u) | m_args[1]);
        return;
    case 0x82:
        m_data = static_cast<std::uint16_t>((m_data & 0x00FFu) | (m_args[0] << 8));
        m_outputs = static_cast<std::uint16_t>((m_outputs & 0x00FFu) | (m_args[1] << 8));
        return;
    case 0x81:
        ++m_pinReads;
        answers.push_back(static_cast<std::uint8_t>(Sample(board, now)));
        return;
    case 0x83:
        ++m_pinReads;
        answers.push_back(static_cast<std::uint8_t>(Sample(board, now) >> 8));
        return;
    case 0x84:
        m_loopback = true;
        return;
    case 0x85:
        m_loopback = false;
        return;
    case 0x86:
        m_divisor = static_cast<std::uint16_t>(m_args[0] | (m_args[1] << 8));
        return;
    case 0x8A:
        m_divideBy5 = false;
        return;
    case 0x8B:
        m_divideBy5 = true;
        return;
    case 0x8E:  // clock for n + 1 bits, no data
        m_lastCost.clockPeriods = m_args[0] + 1u;
        return;
    case 0x8F:  // clock for (n + 1) x 8 bits, no data
        // Arguments 0x01, 0x00 mean n = 1 and so 8 x 2 = 16 periods.
        m_lastCost.clockPeriods = 8u * (1u + (m_args[0] | (std::uint64_t{m_args[1]} << 8)));
        return;
    default:
        break;
    }
    if (!IsShift(m_opcode))
        return;  // clock options: nothing to simulate

    const bool bits = (m_opcode & (kBitMode | kWriteTms)) != 0;
    // The length is sent less one: 0xFF, 0x01 is 511 and means 512 bytes. A bit-wise shift has a
    // single data byte whatever its bit count.
    const std::uint32_t bytes = bits ? 1u : 1u + (m_args[0] | (std::uint32_t{m_args[1]} << 8));
    // A shift that writes gets its answers in Feed as its data arrives; a read-only one has no
    // data to wait for and is answered in full below.
    if ((m_opcode & (kWriteTdi | kWriteTms)) != 0) {
        m_state = State::ShiftData;
        m_dataLeft = bytes;
        return;
    }
    for (std::uint32_t i = 0; i < bytes; ++i)
        answers.push_back(ShiftAnswer(0xFF, board, now));
}

std::uint8_t CCommandProcessor::ShiftAnswer(std::uint8_t written, const CBoard& board, CCallTime& now) const
{
    // With nothing written to TDI there is no byte to loop back, so the answer is all ones.
    if (m_loopback)
        return (m_opcode & kWriteTdi) != 0 ? written : 0xFF;
    const bool dataIn = (Sample(board, now) >> 2) & 1u;
    return dataIn ? 0xFF : 0x00;
}

}  // namespace sim

#include "MpsseModel.h"

namespace {

// Argument bytes of the opcodes the model knows; -1 marks an opcode it does not know.
int ArgumentBytes(std::uint8_t opcode)
{
    switch (opcode) {
    case 0x80:  // set GPIOL: data, direction
    case 0x82:  // set GPIOH: data, direction
    case 0x86:  // clock divisor
        return 2;
    case 0x81:  // read GPIOL
    case 0x83:  // read GPIOH
    case 0x84:  // loopback on
    case 0x85:  // loopback off
    case 0x87:  // send immediate
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8D:
    case 0x97:
        return 0;
    default:
        return -1;
    }
}

} // namespace

void CMpsseModel::Reset()
{
    m_command.clear();
    m_data[0] = m_data[1] = 0;
    m_direction[0] = m_direction[1] = 0;
}

std::uint8_t CMpsseModel::Pins(bool high) const
{
    const int own = high ? 1 : 0;
    const int partner = 1 - own;
    const std::uint8_t fromPartner = m_data[partner] & m_direction[partner] & ~m_direction[own];
    const std::uint8_t undriven = ~(m_direction[own] | m_direction[partner]);
    return static_cast<std::uint8_t>((m_data[own] & m_direction[own]) | fromPartner | undriven);
}

void CMpsseModel::Feed(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& answers)
{
    for (std::size_t i = 0; i < length; ++i) {
        m_command.push_back(data[i]);
        const std::uint8_t opcode = m_command[0];
        const int arguments = ArgumentBytes(opcode);
        if (arguments < 0) {
            // The chip flags a byte with bit 7 set that is no command; it skips the others.
            if (opcode & 0x80) {
                answers.push_back(0xFA);
                answers.push_back(opcode);
            }
            m_command.clear();
            continue;
        }
        if (m_command.size() < static_cast<std::size_t>(arguments) + 1)
            continue;
        switch (opcode) {
        case 0x80:
        case 0x82:
            m_data[opcode == 0x82] = m_command[1];
            m_direction[opcode == 0x82] = m_command[2];
            break;
        case 0x81:
        case 0x83:
            answers.push_back(Pins(opcode == 0x83));
            break;
        default:
            break;
        }
        m_command.clear();
    }
}

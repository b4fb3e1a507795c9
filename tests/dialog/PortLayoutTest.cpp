// How each kind of port sits in the dialog's two pin groups: the frames' titles, what a box says
// of its pin, and why a pin is missing.
#include "ui/PortLayout.h"
#include "port/PortModel.h"

#include <gtest/gtest.h>

namespace {

// Builds port models from a chip name and channel letter and checks the texts the dialog derives
// from them: frame titles, box names, pin lines and notes. Bits 0 to 7 belong to the low group and
// 8 to 15 to the high one. The last test ties the check boxes' ids to those bits.
port::PortModel Port(const char* chip, char letter, bool cbus = false, const char* description = "")
{
    const port::ChipInfo info{chip, letter, description};
    return cbus ? port::CbusPortOf(info) : port::PortOf(info);
}

TEST(PortLayout, FramesAndBoxesNameWhatEachPortHas)
{
    // Bit 11 is bit 3 of the high byte, so it is GPIOH3, on pin ACBUS3. A bit without a pin keeps
    // its GPIO name, as bit 12 does with GPIOH4, and its line says why the pin is missing. The
    // FT232H's CBUS pins are not consecutive: bit 2 is the third of 5, 6, 8, 9, so ACBUS8.
    const struct {
        port::PortModel port;
        const char* low;
        const char* high;
        int bit;
        const char* name;
        const char* line;
    } cases[] = {
        {Port("FT232H", 'A'), "ADBUS0-7", "ACBUS0-7", 11, "ACBUS3", "GPIOH3 of FT232H's MPSSE (16 pins)"},
        {Port("FT2232H", 'B'), "BDBUS0-7", "BCBUS0-7", 0, "BDBUS0", "GPIOL0 of FT2232H B's MPSSE (16 pins)"},
        {Port("FT2232D", 'A'), "ADBUS0-7", "ACBUS0-3", 12, "GPIOH4", "FT2232D A has ACBUS0-3 only"},
        {Port("FT2232D", 'B'), "BDBUS0-7", "no pins", 2, "BDBUS2", "bit-bang port of FT2232D B (8 pins)"},
        {Port("FT4232H", 'A'), "ADBUS0-7", "no high byte", 8, "GPIOH0", "FT4232H A has no high byte"},
        {Port("FT4232HA", 'D'), "DDBUS0-7", "no pins", 9, "GPIOH1", "FT4232HA D has no MPSSE: its bit-bang port is 8 pins"},
        {Port("FT232R", 'A'), "D0-D7", "no pins", 7, "D7", "RI#: bit-bang port of FT232R (8 pins)"},
        {Port("FT-X", 'A', false, "FT230X Basic UART"), "D0-D3", "no pins", 4, "GPIOL4",
         "FT-X has no MPSSE: its bit-bang port is 4 pins"},
        {Port("FT232R", 'A', true), "CBUS0-3", "no pins", 3, "CBUS3", "CBUS bit-bang port of FT232R (4 pins)"},
        {Port("FT232H", 'A', true), "ACBUS5,6,8,9", "no pins", 2, "ACBUS8",
         "CBUS2 of FT232H's CBUS bit-bang port (4 pins); the MPSSE is off"},
    };
    for (const auto& c : cases) {
        // The kind is part of the trace because FT232R A and FT232H A each appear with two kinds
        // of port.
        SCOPED_TRACE(c.port.Label() + " " + port::KindName(c.port.kind));
        EXPECT_EQ(GroupTitle(c.port, false), c.low);
        EXPECT_EQ(GroupTitle(c.port, true), c.high);
        EXPECT_EQ(PinBoxName(c.port, c.bit), c.name);
        EXPECT_EQ(PortLine(c.port, c.bit), c.line);
    }
}

// Where a user looks for an FT232H's ACBUS8 and ACBUS9: the high group's frame says that only
// the CBUS port reaches them, and what that costs.
TEST(PortLayout, Ft232hHighFrameSaysHowToReachAcbus8And9)
{
    const std::string note = GroupNote(Port("FT232H", 'A'), true);
    EXPECT_NE(note.find("ACBUS8 and ACBUS9 are no MPSSE pins: only CBUS bit-bang (--cbus) reaches them"), std::string::npos)
        << note;
    // The FT2232H's note must not mention ACBUS8.
    EXPECT_EQ(GroupNote(Port("FT2232H", 'A'), true).find("ACBUS8"), std::string::npos);
    EXPECT_NE(GroupNote(Port("FT232H", 'A', true), false).find("the MPSSE is off"), std::string::npos);
}

TEST(PortLayout, BoxIdsMapToTheirBits)
{
    // The ids run in blocks of eight: low data from 1000, low direction from 1008, then the same
    // for the high byte from 1016. So 1015 is 15 past the start, the last of the second block,
    // which is bit 7.
    EXPECT_EQ(BitOfPinBox(1000), 0);
    EXPECT_EQ(BitOfPinBox(1015), 7);
    EXPECT_EQ(BitOfPinBox(1016), 8);
    EXPECT_EQ(BitOfPinBox(1031), 15);
    // An id past the last box gives -1, not a bit.
    EXPECT_EQ(BitOfPinBox(1037), -1);
    EXPECT_TRUE(IsDirBox(1008));
    EXPECT_FALSE(IsDirBox(1016));
    EXPECT_TRUE(IsDirBox(1031));
}

}  // namespace

/*
 * Checks the port model against tables of expected results. Four of the tests take the same path:
 * ChipOf makes a chip from a chip name and a device description, PortOf or CbusPortOf makes a port
 * from it, and the pin list, the pin parser or the reason for a missing pin is asked of that port.
 * The other two check the release table and the udev rule file, which is read from the path in
 * PINVANE_UDEV_RULE. The tests share no state.
 */
#include "port/PortModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

using port::ChipOf;
using port::PortKind;
using port::PortOf;

struct PortCase {
    const char* chip;
    const char* description;
    PortKind kind;
    int pins;
    const char* list;
};

// One row per kind of port and the chips that make it, the HP/HA chips as their base chips.
TEST(PortModel, EachInterfaceIsThePortItsChipHas)
{
    // The interface letter that ends the description picks the port: an FT2232D has 12 MPSSE pins
    // on A but 8 bit-bang pins on B. For FT-X the part named in the description decides: FT231X
    // has 8 pins, FT230X has 4.
    const PortCase cases[] = {
        {"FT232H", "Single RS232-HS", PortKind::Mpsse16, 16, "L0-L7, H0-H7, ADBUS0-7, ACBUS0-7"},
        {"FT2232H", "Dual RS232-HS B", PortKind::Mpsse16, 16, "L0-L7, H0-H7, BDBUS0-7, BCBUS0-7"},
        {"FT2232HP", "Dual B", PortKind::Mpsse16, 16, "L0-L7, H0-H7, BDBUS0-7, BCBUS0-7"},
        {"FT2232D", "Dual RS232 A", PortKind::Mpsse12, 12, "L0-L7, H0-H3, ADBUS0-7, ACBUS0-3"},
        {"FT2232D", "Dual RS232 B", PortKind::BitBang8, 8, "L0-L7, BDBUS0-7"},
        {"FT4232H", "Quad RS232-HS A", PortKind::Mpsse8, 8, "L0-L7, ADBUS0-7"},
        {"FT4232HA", "Quad B", PortKind::Mpsse8, 8, "L0-L7, BDBUS0-7"},
        {"FT4232H", "Quad RS232-HS C", PortKind::BitBang8, 8, "L0-L7, CDBUS0-7"},
        {"FT4233HP", "Quad D", PortKind::BitBang8, 8, "L0-L7, DDBUS0-7"},
        {"FT232R", "FT232R USB UART", PortKind::BitBang8, 8, "L0-L7, D0-7 (TXD RXD RTS# CTS# DTR# DSR# DCD# RI#)"},
        {"FT-X", "FT231X USB UART", PortKind::BitBang8, 8, "L0-L7, D0-7 (TXD RXD RTS# CTS# DTR# DSR# DCD# RI#)"},
        {"FT-X", "FT230X Basic UART", PortKind::BitBang4, 4, "L0-L3, D0-3 (TXD RXD RTS# CTS#)"},
        {"FT232AM", "USB Serial", PortKind::None, 0, "no pins"},
        {"", "Board", PortKind::Mpsse16, 16, "L0-L7, H0-H7, ADBUS0-7, ACBUS0-7"},
    };
    for (const PortCase& c : cases) {
        const port::PortModel p = PortOf(ChipOf(c.chip, c.description));
        // These checks do not stop the loop, so one wrong row does not hide the rows after it.
        EXPECT_EQ(p.kind, c.kind) << c.chip << " " << c.description;
        EXPECT_EQ(p.Count(), c.pins) << c.chip << " " << c.description;
        EXPECT_EQ(port::PinList(p), c.list) << c.chip << " " << c.description;
    }
}

TEST(PortModel, ChipTableKnowsEveryReleaseIncludingHpAndHa)
{
    const std::pair<unsigned, const char*> releases[] = {
        {0x0500, "FT2232D"}, {0x0600, "FT232R"},   {0x0700, "FT2232H"},  {0x0800, "FT4232H"},  {0x0900, "FT232H"},
        {0x1000, "FT-X"},    {0x2800, "FT2233HP"}, {0x2900, "FT4233HP"}, {0x3000, "FT2232HP"}, {0x3100, "FT4232HP"},
        {0x3200, "FT233HP"}, {0x3300, "FT232HP"},  {0x3500, "FT2232HA"}, {0x3600, "FT4232HA"}, {0x1234, ""},
    };
    for (const auto& [release, name] : releases)
        EXPECT_EQ(port::ChipOfRelease(release), name) << std::hex << release;
}

// The udev rule grants every product id the device search looks for.
TEST(PortModel, UdevRuleGrantsEveryKnownProductId)
{
    std::ifstream rule(PINVANE_UDEV_RULE);
    ASSERT_TRUE(rule) << PINVANE_UDEV_RULE;
    std::stringstream text;
    text << rule.rdbuf();
    // A set, so that a product id shared by several chips is looked for once.
    std::set<unsigned> wanted;
    for (const port::ChipRow& row : port::Chips())
        wanted.insert(row.productId);
    for (const std::uint16_t id : port::ExtraProductIds())
        wanted.insert(id);
    for (const unsigned id : wanted) {
        char needle[40];
        // The search is for exact text, so the rule must write ids as four lower-case hex digits:
        // 0x00ab is found only as "00ab".
        std::snprintf(needle, sizeof needle, "ATTR{idProduct}==\"%04x\"", id);
        EXPECT_NE(text.str().find(needle), std::string::npos) << needle;
    }
}

struct NameCase {
    const char* chip;
    const char* description;
    const char* name;
    int bit;  // -1: not a pin of that port
};

TEST(PortModel, PinsParseByEveryNameAndOnlyWhereThePortHasThem)
{
    // Bits 0-7 are the low byte and the high byte starts at 8, so GPIOH7 is 8 + 7 = 15 and BCBUS1
    // is 8 + 1 = 9. Case does not matter, a trailing # may be left out, and a bus name counts only
    // on its own interface.
    const NameCase cases[] = {
        {"FT232H", "B", "L3", 3},        {"FT232H", "B", "gpiol3", 3},     {"FT232H", "B", "ADBUS3", 3},
        {"FT232H", "B", "H0", 8},        {"FT232H", "B", "GPIOH7", 15},    {"FT232H", "B", "acbus7", 15},
        {"FT232H", "B", "ACBUS8", -1},   {"FT232H", "B", "BDBUS0", -1},    {"FT232H", "B", "L8", -1},
        {"FT2232H", "D B", "BCBUS1", 9}, {"FT2232H", "D B", "ADBUS1", -1}, {"FT4232H", "Q A", "H0", -1},
        {"FT4232H", "Q A", "ADBUS7", 7}, {"FT2232D", "D A", "ACBUS3", 11}, {"FT2232D", "D A", "ACBUS4", -1},
        {"FT232R", "U", "RXD", 1},       {"FT232R", "U", "ri#", 7},       {"FT232R", "U", "DTR", 4},        {"FT232R", "U", "D5", 5},
        {"FT232R", "U", "ADBUS0", -1},   {"FT-X", "FT230X", "D4", -1},     {"FT-X", "FT230X", "CTS#", 3},
    };
    for (const NameCase& c : cases) {
        const auto bit = port::ParsePin(c.name, PortOf(ChipOf(c.chip, c.description)));
        EXPECT_EQ(bit.value_or(-1), c.bit) << c.chip << " " << c.name;
    }
}

TEST(PortModel, SaysWhyANamedPinIsMissing)
{
    EXPECT_EQ(port::WhyNotPin("H0", PortOf(ChipOf("FT4232H", "Quad A"))), "FT4232H A has no high byte");
    // The port is named by chip and interface letter, and the range given is what an Mpsse12 port
    // has of its high byte.
    EXPECT_EQ(port::WhyNotPin("ACBUS5", PortOf(ChipOf("FT2232D", "Dual A"))), "FT2232D A has ACBUS0-3 only");
    EXPECT_EQ(port::WhyNotPin("ACBUS8", PortOf(ChipOf("FT232H", "Single"))),
              "ACBUS8 is no MPSSE pin: only CBUS bit-bang reaches it, which leaves the MPSSE and drops its outputs");
    EXPECT_EQ(port::WhyNotPin("XYZ", PortOf(ChipOf("FT232H", "Single"))), "");
}

TEST(PortModel, CbusPortIsFourPinsNamedAsTheChipNamesThem)
{
    const port::PortModel h = port::CbusPortOf(ChipOf("FT232H", "Single"));
    EXPECT_EQ(h.kind, PortKind::Cbus4);
    EXPECT_EQ(port::PinList(h), "L0-L3, ACBUS5, ACBUS6, ACBUS8, ACBUS9");
    // The four CBUS pins are not consecutive on this chip, so the bit is the place in the list and
    // not the number in the name: ACBUS9 is bit 3. CBUS1 is accepted too and counts by place,
    // which makes it ACBUS6.
    EXPECT_EQ(port::ParsePin("ACBUS9", h).value_or(-1), 3);
    EXPECT_EQ(port::ParsePin("CBUS1", h).value_or(-1), 1);
    EXPECT_EQ(port::PinList(port::CbusPortOf(ChipOf("FT232R", "U"))), "L0-L3, CBUS0, CBUS1, CBUS2, CBUS3");
    EXPECT_EQ(port::CbusPortOf(ChipOf("FT2232H", "Dual A")).kind, PortKind::None);
}

}  // namespace

// Board files: the shipped example, the form of a file, and the faults named by file and line.
#include "board/BoardFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An FT232H's names: L0-L7, H0-H7, ADBUS0-7, ACBUS0-7; `lacking` pins are not brought out.
board::PinNaming Naming(std::vector<int> lacking = {})
{
    // Three callbacks stand for the chip while a board is resolved: parse turns a name into a pin
    // number from 0 to 15, present tells whether that pin is brought out, and name gives the
    // chip's own name for messages. Pins 0 to 7 are the L group, 8 to 15 the H group.
    board::PinNaming naming;
    naming.chip = "FT232H";
    // Each pin is tried under both its names: pin 11 is H3 and ACBUS3, since 11 % 8 is 3. L8 fits
    // none of the sixteen, so the result is empty and the file is refused with an unknown pin.
    naming.parse = [](std::string_view name) -> std::optional<int> {
        for (int pin = 0; pin < 16; ++pin) {
            const std::string group = pin < 8 ? "L" : "H";
            const std::string chip = pin < 8 ? "ADBUS" : "ACBUS";
            if (name == group + std::to_string(pin % 8) || name == chip + std::to_string(pin % 8))
                return pin;
        }
        return std::nullopt;
    };
    // The list is captured by value because the callback is used after this function has returned
    // and its parameter is gone.
    naming.present = [lacking](int pin) {
        for (const int missing : lacking)
            if (pin == missing)
                return false;
        return true;
    };
    naming.name = [](int pin) { return (pin < 8 ? "ADBUS" : "ACBUS") + std::to_string(pin % 8); };
    return naming;
}

// Parsing needs only the text and the file name to put in faults; resolving then needs the chip's
// naming. The fault cases go through both steps, so an error of either one reaches their catch.
board::Board Resolved(const std::string& text, std::vector<int> lacking = {})
{
    board::Board board = board::ParseBoardText(text, "b.toml");
    board::ResolveBoard(board, Naming(std::move(lacking)));
    return board;
}

// A net holds indexes into board.pins, not pin numbers, hence the second lookup. An unknown net
// gives an empty list, which fails the caller's comparison instead of following a null pointer.
std::vector<int> PinsOf(const board::Board& board, const std::string& net)
{
    std::vector<int> pins;
    const board::Net* found = board.NetNamed(net);
    if (found != nullptr)
        for (const std::size_t i : found->pins)
            pins.push_back(board.pins[i].pin);
    return pins;
}

TEST(BoardFile, TheShippedExampleDescribesTheLoopback)
{
    board::Board board = board::ReadBoardFile(PINVANE_EXAMPLE_BOARD);
    EXPECT_EQ(board.name, "Simulated loopback fixture");
    EXPECT_EQ(board.device.serial, "PVSIM01");
    EXPECT_EQ(board.device.description, "Sim 1 FT232H loop");
    EXPECT_FALSE(board.device.usb);
    board::ResolveBoard(board, Naming());
    // Every GPIOL pin joined to its GPIOH pin, one net each.
    ASSERT_EQ(board.nets.size(), 8u);
    for (const board::Net& net : board.nets) {
        SCOPED_TRACE(net.name);
        const std::vector<int> pins = PinsOf(board, net.name);
        ASSERT_EQ(pins.size(), 2u);
        // Pins joined by the loopback are eight apart: L2 is 2 and H2 is 10.
        EXPECT_EQ(pins[0] + 8, pins[1]);
    }
    const board::PinEntry* reset = board.PinAt(2);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->net, "RESET_N");
    EXPECT_TRUE(reset->activeLow);
    EXPECT_EQ(reset->direction, board::Direction::Out);
    EXPECT_EQ(reset->safeHigh, true);
    EXPECT_TRUE(board.PinAt(7)->leaveAlone);
    EXPECT_EQ(board.NetOf(15)->name, "PWR_EN");
}

TEST(BoardFile, PinsAndNetsNameTheWiringEitherWay)
{
    const board::Board board = Resolved(R"(
[device]
serial = "S1"
interface = "b"
[pins]
ADBUS0 = { net = "SCL", direction = "out" }
ACBUS0 = { net = "SCL", pull = "up" }
L5 = "RESET_N"
L6 = { net = "GND_SENSE", tie = "low" }
H3 = { active_low = true }
[nets]
SDA = ["L1", "H1", "H2"]
RESET_N = ["L5", "H5"]
)");
    EXPECT_EQ(board.device.interfaceLetter, 'B');
    // SCL comes from two [pins] entries with the same net name, SDA from a [nets] list alone.
    // RESET_N is in both tables, which is accepted because L5 gets the same net in each; with two
    // different nets it is a fault.
    EXPECT_EQ(PinsOf(board, "SCL"), (std::vector<int>{0, 8}));
    EXPECT_EQ(PinsOf(board, "SDA"), (std::vector<int>{1, 9, 10}));
    EXPECT_EQ(PinsOf(board, "RESET_N"), (std::vector<int>{5, 13}));  // in [pins] and [nets]
    EXPECT_EQ(PinsOf(board, "GND_SENSE"), (std::vector<int>{6}));
    EXPECT_EQ(board.PinAt(8)->pullHigh, true);
    EXPECT_EQ(board.PinAt(6)->tieHigh, false);
    EXPECT_TRUE(board.PinAt(11)->activeLow);
    // H3 has an entry for its active_low but no net, while L4 is not in the file and so has no
    // entry.
    EXPECT_EQ(board.PinAt(11)->net, "");
    EXPECT_EQ(board.NetOf(11), nullptr);
    EXPECT_EQ(board.PinAt(4), nullptr);
    // In the order the file first names them.
    std::vector<std::string> order;
    for (const board::Net& net : board.nets)
        order.push_back(net.name);
    // RESET_N stands before SDA because L5 names it in [pins], although [nets] lists it second.
    EXPECT_EQ(order, (std::vector<std::string>{"SCL", "RESET_N", "GND_SENSE", "SDA"}));
}

TEST(BoardFile, FaultsAreNamedByFileAndLine)
{
    struct Case {
        const char* text;
        std::vector<int> lacking;
        const char* error;
    };
    const Case cases[] = {
        {"[pins]\nL0 = \"A\"\nADBUS0 = \"B\"\n", {}, "b.toml:3: pin ADBUS0 is named twice (also as L0 at line 2, net A)"},
        {"[nets]\nX = [\"L0\", \"H0\"]\nY = [\"H0\", \"L1\"]\n",
         {},
         "b.toml:3: pin H0 is named twice (also as H0 at line 2, net X)"},
        {"[nets]\nX = [\"L0\", \"L0\"]\n", {}, "b.toml:2: pin L0 is named twice (also as L0 at line 2, net X)"},
        {"[pins]\nL0 = \"A\"\n[nets]\nB = [\"L0\", \"H0\"]\n",
         {},
         "b.toml:4: pin L0 is named twice (also as L0 at line 2, net A)"},
        {"[pins]\nH0 = \"A\"\n", {8}, "b.toml:2: the FT232H has no pin H0 (ACBUS0 is not brought out)"},
        {"[pins]\nL8 = \"A\"\n", {}, "b.toml:2: unknown pin \"L8\""},
        {"[nets]\n\nSOLO = [\"L0\"]\n",
         {},
         "b.toml:3: net SOLO has one pin; a net of [nets] joins two or more pins (name a lone pin in [pins])"},
        {"[nets]\nNONE = []\n",
         {},
         "b.toml:2: net NONE has no pins; a net of [nets] joins two or more pins (name a lone pin in [pins])"},
        {"[pins]\nL0 = \"H3\"\n", {}, "b.toml:2: the net name H3 is the name of pin ACBUS3"},
        {"[pins]\nL0 = \"A B\"\n",
         {},
         "b.toml:2: the net name \"A B\" may hold letters, digits and punctuation other than = , # and quotes, and no spaces"},
        {"[pins]\nL0 = \"\"\n", {}, "b.toml:2: a net name must not be empty"},
        {"[pins]\nL0 = { net = \"A\", drive = \"out\" }\n",
         {},
         "b.toml:2: unknown key \"drive\" for pin L0 (net, active_low, direction, safe, pull, tie, leave_alone)"},
        {"[pins]\nL0 = { direction = \"output\" }\n", {}, "b.toml:2: \"direction\" is \"in\" or \"out\", not \"output\""},
        {"[pins]\nL0 = { tie = \"low\", pull = \"up\" }\n", {}, "b.toml:2: pin L0 is either tied to a rail or pulled, not both"},
        {"[pins]\nL0 = { tie = \"high\", direction = \"out\" }\n",
         {},
         "b.toml:2: pin L0 is tied to a rail: it is never driven, so it has no output direction or safe level"},
        {"[pins]\nL0 = 3\n", {}, "b.toml:2: pin L0 is a net name in quotes or a table such as { net = \"LED1\" }"},
        {"[device]\ninterface = \"E\"\n", {}, "b.toml:2: \"interface\" is \"A\", \"B\", \"C\" or \"D\", not \"E\""},
        {"[device]\nport = 1\n", {}, "b.toml:2: unknown key \"port\" in [device] (serial, description, usb, interface, chip)"},
        {"pins = 1\n", {}, "b.toml:1: \"pins\" must be a table"},
        {"[board]\n", {}, "b.toml:1: unknown key \"board\" (a board file holds name, [device], [pins], [nets])"},
        {"[pins]\nL0 = { net = \"A\"\n", {}, "b.toml:2: "},  // the parser's own words follow
        {"# \xff\n", {}, "b.toml:1: the text is not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Resolved(c.text, c.lacking);
            ADD_FAILURE() << "accepted";
        } catch (const board::CBoardError& e) {
            // Only as much of the message is compared as the case gives. A case that ends in a
            // space stops there, as the rest is the parser's; the others must match in full as
            // well.
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.error).size()), c.error);
            if (std::string(c.error).back() != ' ') {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        }
    }
}

TEST(BoardFile, AFileThatCannotBeReadIsNamed)
{
    try {
        board::ReadBoardFile("/nonexistent/board.toml");
        ADD_FAILURE() << "accepted";
    } catch (const board::CBoardError& e) {
        // rfind with position 0 tests the beginning only, so the reason after the colon is left
        // open.
        EXPECT_EQ(std::string(e.what()).rfind("/nonexistent/board.toml: cannot be read: ", 0), 0u) << e.what();
    }
}

}  // namespace

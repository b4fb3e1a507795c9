// Scenario files: the example file, the errors, and the driver made from a file.
#include "sim/Scenario.h"
#include "driver/PrintableText.h"
#include "driver/VirtualClock.h"
#include "sim/CreateDriver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Opens in binary mode so the text keeps the bytes as they are on disk. A file that cannot be
// opened gives an empty string rather than an error, so the caller has to check the size before
// relying on the text.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Lists the devices as a client of the driver would: it asks for the count, then for each
// description by index. A device that is not plugged in at the current clock time is missing from
// the result, which is how the plug tests below see it come and go. The checks are EXPECT, not
// ASSERT, because a fatal gtest assertion needs a function that returns void.
std::vector<std::string> Descriptions(sim::CSimDriver& driver)
{
    std::vector<std::string> texts;
    std::uint32_t count = 0;
    EXPECT_EQ(driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    // The loop variable is a std::uintptr_t because FT_ListDevices takes the index in its pointer
    // argument: the value itself is cast to void*, not its address.
    for (std::uintptr_t i = 0; i < count; ++i) {
        // A fresh zeroed buffer for each device, so a call that writes nothing leaves an empty
        // description and not the previous device's text.
        char text[kFtTextFieldSize] = {};
        EXPECT_EQ(driver.FT_ListDevices(reinterpret_cast<void*>(i), text, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION), FT_OK);
        texts.emplace_back(text);
    }
    return texts;
}

// The error for a scenario text, or "" when it parses.
std::string ErrorOf(const std::string& text)
{
    // Only ScenarioError is caught. Any other exception leaves this function and fails the calling
    // test, so a text that makes the parser throw something else cannot pass as an ordinary error.
    try {
        sim::ParseScenario(text, "bad.toml");
    } catch (const sim::ScenarioError& e) {
        return e.what();
    }
    return "";
}

// Devices are numbered in file order, with one number for each interface: 0 is the FT232H, 1 and 2
// are the A and B sides of the FT2232H, 3 is the one with faults, 4 the FT232R. The file also
// holds a device that is plugged in later; the clock has not moved here, so it must not be among
// the five.
TEST(Scenario, ExampleFileBuildsItsDevicesAndBoards)
{
    CVirtualClock clock;
    CScopedClock scope(clock);
    auto driver = sim::ReadScenario(PINVANE_EXAMPLE_SCENARIO).Build();
    EXPECT_EQ(Descriptions(*driver),
              (std::vector<std::string>{"Example FT232H on a test board", "Example FT2232H A", "Example FT2232H B",
                                        "Example FT232H with faults", "Example FT232R"}));
    // Number 2 is the B side of the dual chip; its serial number ends in the interface letter, as
    // its description does.
    EXPECT_EQ(driver->Device(2).Serial(), "EX0002B");
    EXPECT_FALSE(driver->Device(4).Port().HasMpsse());
    EXPECT_EQ(driver->Device(3).muteAfterMs, 3000u);
    EXPECT_EQ(driver->Device(3).strays.size(), 1u);
    EXPECT_EQ(driver->Device(2).unplugAfterMs, 10000u);

    // Board of the first device: loopback, GPIOL0-GPIOL1 wired, GPIOH7 held low, ACBUS6 held
    // high, a square wave on GPIOL4 that is high at time 0.
    sim::CChipPort& port = driver->Device(0).Port();
    // The frame holds no Send Immediate (0x87), so its answers wait for the latency timer. With a
    // latency of 0 they can be taken at once, and the clock stays at the moment when the square
    // wave on GPIOL4 is high.
    port.SetLatency(0);
    port.SetBitMode(2);
    // 0x80 and 0x82 set level and direction of the low and high byte: value 0x00 with direction
    // 0x01 drives only GPIOL0, low; value 0x00 with direction 0x40 drives only GPIOH6, low. 0x81
    // and 0x83 then read the two bytes, in that order, so pins[0] is the low byte and pins[1] the
    // high one.
    const std::uint8_t frame[] = {0x80, 0x00, 0x01, 0x82, 0x00, 0x40, 0x81, 0x83};
    port.Write(frame, sizeof frame);
    std::uint8_t pins[2] = {};
    ASSERT_EQ(port.Take(pins, 2), 2u);
    // 0x7C is 0111 1100. GPIOL6 reads high because the loopback carries over the level held on
    // GPIOH6, and GPIOL4 is high from its square wave.
    EXPECT_EQ(pins[0], 0x7C);  // bits 0, 1 low (driven, wired); bit 7 held low through the loop
    EXPECT_EQ(pins[1], 0x7C);  // bit 6: output low but held high
}

// The clock readings are 0, 4990, 5010, 15010 and 20010 ms after the start. The first arrival is
// pinned to the 20 ms between the second and third; the removal and the return only have to lie
// somewhere between the readings around them.
TEST(Scenario, PlugEventsFollowTheClockFromTheStart)
{
    CVirtualClock clock;
    CScopedClock scope(clock);
    auto driver = sim::ReadScenario(PINVANE_EXAMPLE_SCENARIO).Build();
    const std::string later = "Example FT232H plugged in later";
    // Asks the driver anew at each call, so the answer follows the clock as the test advances it.
    const auto listed = [&] {
        const std::vector<std::string> texts = Descriptions(*driver);
        return std::find(texts.begin(), texts.end(), later) != texts.end();
    };
    EXPECT_FALSE(listed());
    clock.AdvanceMs(4990);
    EXPECT_FALSE(listed());
    clock.AdvanceMs(20);
    ASSERT_TRUE(listed());

    // Opened while it is there; pulled out, its handle fails and it is not listed; back, it opens again.
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(driver->FT_OpenEx(later.c_str(), FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
    clock.AdvanceMs(10000);
    std::uint32_t queued = 0;
    // The handle was opened before the chip was pulled out, so this shows that an open handle
    // notices the removal. The failure is FT_IO_ERROR, not an invalid handle: the handle still
    // exists and has to be closed.
    EXPECT_EQ(driver->FT_GetQueueStatus(handle, &queued), FT_IO_ERROR);
    EXPECT_FALSE(listed());
    // Closing succeeds although the chip is gone. The same variable receives a new handle after
    // the return; the old one is never used again.
    EXPECT_EQ(driver->FT_Close(handle), FT_OK);
    clock.AdvanceMs(5000);
    ASSERT_TRUE(listed());
    EXPECT_EQ(driver->FT_OpenEx(later.c_str(), FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
    EXPECT_EQ(driver->FT_GetQueueStatus(handle, &queued), FT_OK);
    EXPECT_EQ(driver->FT_Close(handle), FT_OK);
}

// An EEPROM by name or by its bytes, read by every interface of the chip; its CBUS functions
// set which CBUS pins the chip drives.
TEST(Scenario, EepromsByNameOrBytesSetTheCbusIoPins)
{
    CVirtualClock clock;
    CScopedClock scope(clock);
    auto driver = sim::ParseScenario("[[device]]\nchip = \"FT232R\"\ndescription = \"R\"\neeprom = \"typical\"\n"
                                     "[[device]]\nchip = \"FT4232H\"\ndescription = \"Q\"\neeprom = [0x01, 0x02, 0x03, 0x04]\n"
                                     "[[device]]\nchip = \"FT232R\"\ndescription = \"B\"\neeprom = \"blank\"\n",
                                     "eeprom.toml")
                      .Build();
    // One FT232R, the four interfaces of the FT4232H and another FT232R: 1 + 4 + 1 = 6. The quad
    // chip therefore takes numbers 1 to 4 and the blank FT232R is number 5.
    ASSERT_EQ(driver->DeviceCount(), 6u);
    EXPECT_EQ(driver->Device(0).Eeprom().size(), 128u);
    // The bytes come back exactly as listed, neither padded nor given a checksum. Number 2 is the
    // second interface of the FT4232H; 1 and 4, its first and last, are compared with each other
    // below.
    EXPECT_EQ(driver->Device(2).Eeprom(), (std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(driver->Device(4).Eeprom(), driver->Device(1).Eeprom());
    EXPECT_EQ(driver->Device(5).Eeprom(), std::vector<std::uint8_t>(128, 0xFF));
    // In CBUS mode every pin an output, driven low: the typical EEPROM's CBUS0-1 follow, the
    // LEDs (CBUS2-3) are not I/O and read high; a blank EEPROM drives none.
    for (const auto& [device, pins] : {std::pair<std::size_t, std::uint8_t>{0, 0x0C}, {5, 0x0F}}) {
        sim::CChipPort& port = driver->Device(device).Port();
        // Mode 0x20 is CBUS bit-bang. The upper four bits of the mask are directions and the lower
        // four are levels, so 0xF0 asks for four outputs, all low. The call succeeds even where
        // the EEPROM gives the chip no I/O pin; the difference shows only in the levels read: 0x0C
        // when CBUS0 and CBUS1 follow, 0x0F when none does.
        ASSERT_TRUE(port.SetBitMode(0xF0, 0x20));
        EXPECT_EQ(port.ReadPins() & 0x0F, pins) << device;
    }
}

// The plug times stand before the [device.a] header because in TOML a key after that header would
// belong to the interface, where these keys are refused (see the case PlugEventOfAnInterface). The
// chip leaves at 100 ms and returns at 200 ms; the test looks at 0, 150 and 250 ms, clear of both
// edges.
TEST(Scenario, PlugEventsTakeBothInterfacesOfAChip)
{
    CVirtualClock clock;
    CScopedClock scope(clock);
    auto driver = sim::ParseScenario("[[device]]\nchip = \"FT2232H\"\ndescription = \"Dual\"\nunplug_at_ms = 100\n"
                                     "replug_at_ms = 200\n[device.a]\nloopback = true\n",
                                     "two.toml")
                      .Build();
    EXPECT_EQ(Descriptions(*driver), (std::vector<std::string>{"Dual A", "Dual B"}));
    clock.AdvanceMs(150);
    EXPECT_TRUE(Descriptions(*driver).empty());
    clock.AdvanceMs(100);
    EXPECT_EQ(Descriptions(*driver), (std::vector<std::string>{"Dual A", "Dual B"}));
}

// One faulty scenario and the message it must give. gtest finds PrintTo through the argument's
// type and prints just the name; otherwise a failure would dump the parameter itself, and some of
// the texts hold control bytes or run to tens of thousands of characters.
struct ErrorCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores.
    const char* name;
    // The whole file as text, not a fragment: the line number in the expected error counts from
    // its first character. A std::string rather than a literal, since several cases are put
    // together at run time.
    std::string text;
    const char* error;  // the start of what()
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class ScenarioErrors : public ::testing::TestWithParam<ErrorCase> {};

// Runs once for each row of the table below. Where the wording after the line number is the TOML
// parser's own, as in the case Syntax, the row gives only "bad.toml:2: ", which fixes the line and
// leaves the rest open.
TEST_P(ScenarioErrors, NameTheLineAndTheFault)
{
    const std::string error = ErrorOf(GetParam().text);
    // Compares only as many characters as the row gives. substr stops at the end of a shorter
    // message without throwing, so a text that parses after all gives "", which differs from every
    // non-empty prefix and fails the test.
    EXPECT_EQ(error.substr(0, std::string(GetParam().error).size()), GetParam().error) << error;
    // PrintableText changes nothing in a text that is already printable, so equality means the
    // message was made fit for a terminal before it was thrown. This holds for each row, not just
    // those with control bytes.
    EXPECT_EQ(PrintableText(error), error) << "control characters reach the terminal";
}

// Builds the deep and long cases. Repeated("a.", 127) followed by "a" is a key of 128 parts, which
// is still allowed and fails only as an unknown key; with 128 repeats it has 129 parts and is
// refused for its depth. Repeated("0, ", 257) and a last 0 make 258 EEPROM bytes: an even number,
// so the whole-word rule is met and the 256-byte limit is what fails.
std::string Repeated(const std::string& part, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

constexpr const char* kDevice = "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\n";

// Each row should hold one fault, so that the message shows which check caught it. A missing key
// is reported at the line of the table's header, a wrong one mostly at its own line. Lengths count
// what the driver adds: 62 characters of description fit an FT232H, but on an FT2232H the " A"
// makes 64, one more than the 63 allowed. Nesting adds up across forms: a header of 100 parts and
// a key of 41 below it make 141 and are refused, though either alone would pass.
INSTANTIATE_TEST_SUITE_P(
    Sim, ScenarioErrors,
    ::testing::Values(
        ErrorCase{"Syntax", "[[device]]\nchip = \"FT232H\ndescription = \"D\"\n", "bad.toml:2: "},
        ErrorCase{"UnknownTopKey", "devices = 1\n", "bad.toml:1: unknown key \"devices\""},
        ErrorCase{"ReplugWithoutUnplug", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nreplug_at_ms = 5\n",
                  "bad.toml:4: a chip is plugged back only after an earlier unplug_at_ms"},
        ErrorCase{"ReplugBeforeUnplug",
                  "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nunplug_at_ms = 9\nreplug_at_ms = 5\n",
                  "bad.toml:5: a chip is plugged back only after an earlier unplug_at_ms"},
        ErrorCase{"UnplugBeforePlug", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nplug_at_ms = 9\nunplug_at_ms = 5\n",
                  "bad.toml:5: a chip is unplugged after it is plugged in"},
        ErrorCase{"PlugEventOfAnInterface", "[[device]]\nchip = \"FT2232H\"\ndescription = \"D\"\n[device.b]\nunplug_at_ms = 5\n",
                  "bad.toml:5: unknown key \"unplug_at_ms\" in an interface"},
        ErrorCase{"PlugAtNotANumber", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nplug_at_ms = \"soon\"\n",
                  "bad.toml:4: \"plug_at_ms\" must be a whole number"},
        ErrorCase{"DeviceNotATableArray", "device = 3\n", "bad.toml:1: \"device\" must be written as [[device]]"},
        ErrorCase{"NoChip", "\n[[device]]\ndescription = \"D\"\n", "bad.toml:2: a device needs a \"chip\""},
        ErrorCase{"NoDescription", "[[device]]\nchip = \"FT232H\"\n", "bad.toml:1: a device needs a \"description\""},
        ErrorCase{"UnknownChip", "[[device]]\ndescription = \"D\"\nchip = \"FT9999H\"\n", "bad.toml:3: unknown chip \"FT9999H\""},
        ErrorCase{"DescriptionTooLong",
                  "[[device]]\nchip = \"FT232H\"\n"
                  "description = \"0123456789012345678901234567890123456789012345678901234567890123\"\n",
                  "bad.toml:3: description \"0123"},
        ErrorCase{"SuffixMakesItTooLong",
                  "[[device]]\nchip = \"FT2232H\"\n"
                  "description = \"01234567890123456789012345678901234567890123456789012345678901\"\n",
                  "bad.toml:3: description \"0123456789012345678901234567890123456789012345678901234567890"
                  "1 A\" is 64 bytes long; at most 63 fit"},
        ErrorCase{"SerialTooLong", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nserial = \"0123456789ABCDEF\"\n",
                  "bad.toml:3: serial number \"0123456789ABCDEF\" is 16 bytes long"},
        ErrorCase{"NulInDescription", "[[device]]\nchip = \"FT232H\"\ndescription = \"A\\u0000B\"\n",
                  "bad.toml:3: description contains a NUL"},
        ErrorCase{"UnknownDeviceKey", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nloopbak = true\n",
                  "bad.toml:4: unknown key \"loopbak\" in a device"},
        ErrorCase{"WrongType", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nloopback = \"yes\"\n",
                  "bad.toml:4: \"loopback\" must be true or false"},
        ErrorCase{"UnknownPin", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\n\nhold = { GPIOH8 = \"low\" }\n",
                  "bad.toml:5: unknown pin \"GPIOH8\""},
        ErrorCase{"InterfaceBPinOnA", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nwires = [[\"GPIOL0\", \"BDBUS1\"]]\n",
                  "bad.toml:4: unknown pin \"BDBUS1\""},
        ErrorCase{"HoldLevel", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nhold = { GPIOL1 = \"off\" }\n",
                  "bad.toml:4: a held pin is \"low\" or \"high\""},
        ErrorCase{"WireNotAPair", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nwires = [[\"GPIOL0\"]]\n",
                  "bad.toml:4: each wire is a pair of pins"},
        ErrorCase{"SquarePeriodZero", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nsquare = { GPIOL0 = 0 }\n",
                  "bad.toml:4: \"GPIOL0\" must be from 1"},
        ErrorCase{"NegativeTime", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\nunplug_after_ms = -5\n",
                  "bad.toml:4: \"unplug_after_ms\" must be from 0 to 4294967295, not -5"},
        ErrorCase{"EepromUnknownName", std::string(kDevice) + "eeprom = \"empty\"\n",
                  "bad.toml:4: unknown EEPROM \"empty\" (\"none\", \"blank\", \"typical\", \"bad-checksum\", or its bytes)"},
        ErrorCase{"EepromNotBytes", std::string(kDevice) + "eeprom = 5\n", "bad.toml:4: \"eeprom\" is a name"},
        ErrorCase{"EepromOddLength", std::string(kDevice) + "eeprom = [1, 2, 3]\n",
                  "bad.toml:4: an EEPROM is whole 16-bit words"},
        ErrorCase{"EepromEmpty", std::string(kDevice) + "eeprom = []\n", "bad.toml:4: an EEPROM is whole 16-bit words"},
        ErrorCase{"EepromByteTooBig", std::string(kDevice) + "eeprom = [0, 300]\n",
                  "bad.toml:4: \"eeprom\" must be from 0 to 255, not 300"},
        ErrorCase{"EepromTooLarge", std::string(kDevice) + "eeprom = [" + Repeated("0, ", 257) + "0]\n",
                  "bad.toml:4: an EEPROM holds at most 256 bytes here"},
        ErrorCase{"EepromOfAnInterface", "[[device]]\nchip = \"FT2232H\"\ndescription = \"D\"\n[device.b]\neeprom = \"blank\"\n",
                  "bad.toml:5: unknown key \"eeprom\" in an interface"},
        ErrorCase{"StrayByteTooBig", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\n[[device.stray]]\nbytes = [1, 256]\n",
                  "bad.toml:5: \"bytes\" must be from 0 to 255, not 256"},
        ErrorCase{"FailUnknownCall",
                  "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\n[[device.fail]]\ncall = \"FT_Wrte\"\n"
                  "status = \"FT_IO_ERROR\"\n",
                  "bad.toml:5: unknown driver call \"FT_Wrte\""},
        ErrorCase{"FailUnknownStatus",
                  "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\n[[device.fail]]\ncall = \"FT_Write\"\n"
                  "status = \"FT_BROKEN\"\n",
                  "bad.toml:6: unknown status \"FT_BROKEN\""},
        ErrorCase{"FailNoStatus", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\n[[device.fail]]\ncall = \"FT_Write\"\n",
                  "bad.toml:4: a failure needs a \"call\" and a \"status\""},
        ErrorCase{"TwoPortSettingAtTop", "[[device]]\nchip = \"FT2232H\"\ndescription = \"D\"\nloopback = true\n",
                  "bad.toml:4: on an FT2232H, \"loopback\" belongs to one interface"},
        ErrorCase{"InterfaceOnOnePortChip", "[[device]]\nchip = \"FT232H\"\ndescription = \"D\"\n[device.b]\nmute = true\n",
                  "bad.toml:4: unknown key \"b\" in a device"},
        ErrorCase{"UnknownInterfaceKey", "[[device]]\nchip = \"FT2232H\"\ndescription = \"D\"\n[device.b]\nmuted = true\n",
                  "bad.toml:5: unknown key \"muted\" in an interface"},
        // The parser recurses once per level of a dotted key or header: tens of thousands of
        // parts ran it out of stack.
        ErrorCase{"DottedKeyAtTheDepthLimit", Repeated("a.", 127) + "a = 1\n", "bad.toml:1: unknown key \"a\""},
        ErrorCase{"DottedKeyPastTheDepthLimit", Repeated("a.", 128) + "a = 1\n",
                  "bad.toml:1: keys and tables nested more than 128 deep"},
        ErrorCase{"HugeDottedKey", "\n" + Repeated("a . ", 35000) + "a = 1\n", "bad.toml:2: keys and tables nested"},
        ErrorCase{"HugeQuotedDottedKey", Repeated("\"a\".'b'.", 20000) + "c = 1\n", "bad.toml:1: keys and tables nested"},
        ErrorCase{"HugeTableHeader", "[" + Repeated("a.", 35000) + "a]\n", "bad.toml:1: keys and tables nested"},
        ErrorCase{"HugeArrayOfTablesHeader", "[[" + Repeated("a.", 35000) + "a]]\n", "bad.toml:1: keys and tables nested"},
        ErrorCase{"DottedKeysUnderAHeader", "[" + Repeated("a.", 99) + "a]\n" + Repeated("b.", 40) + "b = 1\n",
                  "bad.toml:2: keys and tables nested"},
        ErrorCase{"DottedKeysInNestedInlineTables", "x = " + Repeated("{ k.k = ", 50) + "1" + Repeated(" }", 50) + "\n",
                  "bad.toml:1: keys and tables nested"},
        ErrorCase{"NestedArraysAndInlineTables", "x = " + Repeated("[{ k = ", 70) + "1" + Repeated(" }]", 70) + "\n",
                  "bad.toml:1: keys and tables nested"},
        // A character beyond ASCII where the parser looks for white space.
        ErrorCase{"NonAsciiAfterAValue", "a = 1 \xe3\x81\x82\n", "bad.toml:1: a character beyond ASCII outside quoted"},
        ErrorCase{"AccentAfterAString", "[[device]]\nchip = \"FT232H\"\xc3\xa9\n", "bad.toml:2: a character beyond ASCII"},
        ErrorCase{"NonAsciiInABareKey", "\xc3\xa9 = 1\n", "bad.toml:1: a character beyond ASCII outside quoted"},
        ErrorCase{"BackslashBeforeNonAscii", std::string(kDevice) + "serial = \"\\\xc3\xa9\"\n",
                  "bad.toml:4: a backslash before a character beyond ASCII"},
        ErrorCase{"NotUtf8InAString", std::string(kDevice) + "serial = \"\xc3\x28\"\n", "bad.toml:4: the text is not UTF-8"},
        ErrorCase{"EncodedSurrogateInAComment", "# \xed\xa0\x80\n", "bad.toml:1: the text is not UTF-8"},
        ErrorCase{"OverlongInALiteral", "\n\na = '\xc0\xaf'\n", "bad.toml:3: the text is not UTF-8"},
        // Where the parser takes a key or a value for granted.
        // A header's bracket and name with something else between: the parser assumed a name there.
        ErrorCase{"HeaderWithoutAName", "[[device]]\nchip = \"FT232H\"\n[ `a]\n",
                  "bad.toml:3: a table header must start with its name"},
        ErrorCase{"ArrayHeaderWithoutAName", "\n[[\t=\n", "bad.toml:2: a table header must start with its name"},
        ErrorCase{"HeaderCutAtALineEnd", "[\n", "bad.toml:1: a table header must start with its name"},
        ErrorCase{"BraceInAList", "a = [1,\n # c\n }\n", "bad.toml:3: a '}' inside a list"},
        ErrorCase{"BraceInANestedList", "a = { b = [[}]] }\n", "bad.toml:1: a '}' inside a list"},
        // Control characters from the file are replaced before the text reaches a terminal.
        ErrorCase{"ControlBytesInAKey", std::string(kDevice) + "\"lo\\u001b]0;owned\\u0007op\" = true\n",
                  "bad.toml:4: unknown key \"lo?]0;owned?op\" in a device"},
        ErrorCase{"ControlBytesInAValue", std::string(kDevice) + "hold = { GPIOL1 = \"\\u001b[2J\\u009b\" }\n",
                  "bad.toml:4: a held pin is \"low\" or \"high\", not \"?[2J?\""},
        ErrorCase{"RawEscapeInSyntax", "a = \x1b[2J\n", "bad.toml:1: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings are written under [device.b] with that interface's own pin names, BDBUS and BCBUS.
// Interface A must show no trace of them.
TEST(Scenario, TwoPortSettingsGoToTheirInterface)
{
    const std::string text = std::string("[[device]]\nchip = \"FT2232H\"\ndescription = \"D\"\n") +
                             "[device.b]\nhold = { BDBUS0 = \"low\", BCBUS7 = \"low\" }\nmute = true\n";
    CVirtualClock clock;
    CScopedClock scope(clock);
    auto driver = sim::ParseScenario(text, "two.toml").Build();
    // Both interfaces get the same two read commands and drive no pins, so every pin that is not
    // held reads high through its pull-up. Interface A answers 0xFF 0xFF; interface B is still
    // mute.
    for (std::size_t i = 0; i < 2; ++i) {
        sim::CChipPort& port = driver->Device(i).Port();
        port.SetLatency(0);
        port.SetBitMode(2);
        const std::uint8_t read[] = {0x81, 0x83};
        port.Write(read, 2);
    }
    std::uint8_t pins[2] = {};
    EXPECT_EQ(driver->Device(0).Port().Take(pins, 2), 2u);
    EXPECT_EQ(pins[0], 0xFF);
    EXPECT_EQ(pins[1], 0xFF);
    driver->Device(1).Mute(false);
    const std::uint8_t read[] = {0x81, 0x83};
    // The reads are sent again once B may speak. Its answer shows the held pins: BDBUS0 low is
    // 0xFE in the low byte, BCBUS7 low is 0x7F in the high byte.
    driver->Device(1).Port().Write(read, 2);
    EXPECT_EQ(driver->Device(1).Port().Take(pins, 2), 2u) << "interface B was mute until now";
    EXPECT_EQ(pins[0], 0xFE);
    EXPECT_EQ(pins[1], 0x7F);
}

// Cuts the example after every byte, so the text ends inside keys, strings, headers and numbers in
// turn. Each piece must parse or throw a ScenarioError; ErrorOf lets anything else through, and
// that fails the test.
TEST(Scenario, EveryCutOfTheExampleParsesOrFailsCleanly)
{
    const std::string text = ReadText(PINVANE_EXAMPLE_SCENARIO);
    // ReadText returns "" for a file it cannot open. Without this check the loop would then try
    // only the empty text and pass.
    ASSERT_GT(text.size(), 500u);
    // The bound is inclusive: cut 0 is the empty text and the last cut is the whole file.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::string error = ErrorOf(text.substr(0, cut));
        if (!error.empty()) {
            // rfind with position 0 can match only at the very start, so this is a test for the
            // prefix and does not search the rest of the message.
            EXPECT_EQ(error.rfind("bad.toml:", 0), 0u) << error;
        }
    }
    // The length is given because the text contains a NUL, where a plain literal would end: 2
    // bytes, 10 for [[device]], then the NUL and 0x01 make 14.
    EXPECT_NE(ErrorOf(std::string("\xff\xfe[[device]]\0\x01", 14)), "");
}

TEST(Scenario, TextBeyondAsciiIsTakenInQuotesCommentsAndAByteOrderMark)
{
    const std::string device = "[[device]]\nchip = 'FT232H'\n";
    // One device for each way TOML has to quote a string, after a byte order mark and a comment.
    // The literals are split before an "f" because a hex escape takes every hex digit that
    // follows: \xbcf would be read as a single escape.
    const std::string text = "\xEF\xBB\xBF# Pr\xc3\xbc"
                             "fstand \xe3\x81\x82\n" +
                             device +
                             "description = \"Pr\xc3\xbc"
                             "f \xc2\xb5 \xf0\x9f\x98\x80\"  # \xc2\xb5\n" +
                             device + "description = \"\"\"\\\n    \xc3\xa9 \\u00e9\"\"\"\n" + device +
                             "description = 'a\"b\\c \xc3\xa9'\n" + device + "description = '''\n\\\n\xc3\xa9'''''\n" + device +
                             "description = \"\"\"\xe3\x81\x82\"\"\"\"\"\n";
    // Checked first, and fatally, so that a parse error appears as its message; the call below
    // would throw it out of the test.
    ASSERT_EQ(ErrorOf(text), "");
    auto driver = sim::ParseScenario(text, "ok.toml").Build();
    EXPECT_EQ(Descriptions(*driver), (std::vector<std::string>{
                                         "Pr\xc3\xbc"
                                         "f \xc2\xb5 \xf0\x9f\x98\x80",
                                         "\xc3\xa9 \xc3\xa9",
                                         "a\"b\\c \xc3\xa9",
                                         "\\\n\xc3\xa9''",
                                         "\xe3\x81\x82\"\"",
                                     }));
    // Line numbers and the text of a key stay as written.
    EXPECT_EQ(ErrorOf("# \xc3\xa9\n\n'\xc3\xa9\"' = 1\n"),
              "bad.toml:3: unknown key \"\xc3\xa9\"\" (a scenario holds [[device]] tables)");
}

// Gives each test a folder of its own for real files. The folder's name is taken from the running
// test, so the fixture can only be constructed while a test runs, as gtest does. Members are
// initialised before the constructor's body, so dir is already set when the folder is created,
// although it is declared last.
class ScenarioFiles : public ::testing::Test {
protected:
    ScenarioFiles() { std::filesystem::create_directories(dir); }
    ~ScenarioFiles() override { std::filesystem::remove_all(dir); }

    // Returns the full path, ready for CreateDriver. The stream is a temporary that is closed at
    // the end of its statement, so the file is complete before the path is handed out. Binary mode
    // keeps its size equal to text.size(), which the limit tests count on.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // One folder per test and process: ctest runs them side by side, and other runs may share the machine.
    const std::string dir = ::testing::TempDir() + "pinvane-sim-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(::getpid());
};

TEST_F(ScenarioFiles, CreateDriverReadsTheFile)
{
    const std::string path = Write("one.toml", kDevice);
    auto driver = sim::CreateDriver(path);
    std::uint32_t count = 0;
    EXPECT_EQ(driver->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 1u);

    // A file with nothing but a comment is a valid scenario: it gives a driver with no devices,
    // not an error. count still holds 1 from the check above, so the 0 must come from this call.
    auto none = sim::CreateDriver(Write("empty.toml", "# no devices attached\n"));
    EXPECT_EQ(none->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(ScenarioFiles, ErrorsNameTheFile)
{
    const std::string bad = Write("bad line.toml", std::string(kDevice) + "\nmute = 1\n");
    // The filler is one long TOML comment, so the size is the only thing wrong with the file. It
    // has 1,048,577 characters, one more than 1 MiB, even before the device is counted.
    const std::string big = Write("big.toml", std::string(kDevice) + std::string((1u << 20) + 1, '#'));
    // Pairs of a path and the complete message. Here the whole text is compared, unlike in the
    // table above, because the wording is the scenario reader's own. A vector, so that the cases
    // for one platform can be added below.
    std::vector<std::pair<std::string, std::string>> cases = {
        {bad, bad + ":5: \"mute\" must be true or false"},
        {dir + "/missing.toml", dir + "/missing.toml: cannot be read: No such file or directory"},
        {dir, dir + ": cannot be read: it is a directory"},
        {big, big + ": cannot be read: larger than 1 MiB"},
    };
#if !defined(_WIN32)
    const std::string fifo = dir + "/pipe.toml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"/dev/zero", "/dev/zero: cannot be read: not a regular file"});  // would never end
    cases.push_back({fifo, fifo + ": cannot be read: not a regular file"});           // would block for good
#endif
    for (const auto& [path, expected] : cases) {
        try {
            sim::CreateDriver(path);
            // Reached only when CreateDriver did not throw; without it an accepted file would pass
            // unnoticed. The failure is not fatal, so the remaining paths are still tried.
            ADD_FAILURE() << path << " was accepted";
        } catch (const sim::ScenarioError& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

TEST_F(ScenarioFiles, ReadAtMostOneBytePastTheLimitWhateverSizeTheFileReports)
{
    const std::string exact = Write("exact.toml", std::string(100, '#'));
    // The limit is inclusive: 100 bytes pass with a limit of 100, and the 101 bytes below are one
    // too many.
    EXPECT_EQ(sim::ReadScenarioText(exact, 100).size(), 100u);
    try {
        sim::ReadScenarioText(Write("over.toml", std::string(101, '#')), 100);
        ADD_FAILURE() << "a file past the limit was read";
    } catch (const sim::ScenarioError& e) {
        // A limit like 100 is named in bytes, while 1 << 20 appears as "1 MiB" in the test above.
        EXPECT_EQ(e.what(), dir + "/over.toml: cannot be read: larger than 100 bytes");
    }
#if defined(__linux__)
    // Files under /proc report size 0.
    const std::string status = "/proc/self/status";
    // A precondition for what follows: the reported size is 0 though the file has content. A
    // reader that trusted the size would return nothing, or let the file past any limit, so the
    // limit has to be applied to the bytes actually read.
    ASSERT_EQ(std::filesystem::file_size(status), 0u);
    EXPECT_NE(sim::ReadScenarioText(status, 1u << 20).find("Name:"), std::string::npos);
    try {
        // The process status is far longer than 64 bytes, so this must fail while reading, even
        // though the reported size of 0 is under the limit.
        sim::ReadScenarioText(status, 64);
        ADD_FAILURE() << status << " was read whole";
    } catch (const sim::ScenarioError& e) {
        EXPECT_EQ(e.what(), status + ": cannot be read: larger than 64 bytes");
    }
#endif
}

}  // namespace

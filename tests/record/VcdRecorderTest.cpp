// The recorder's file: its header, its value changes on the clock seam, the sections of each
// Open, device strings that try to break out of their comment, and the ways writing fails.
#include "RecordingFixture.h"
#include "tests/support/VcdReader.h"

#include "PinvaneVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>
#ifdef __linux__
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

using VcdRecorder = RecordingTest;

TEST_F(VcdRecorder, HeaderNamesTheDeviceDriverAndWiresWithTheTimescaleOnItsOwnLine)
{
    {
        auto recorder = Create();
        clock.AdvanceMs(3);
        recorder->BeginSection("Pinvane Sim FT232H", "SIM0001");
        // On disk at Open, before any cycle: a program that dies now leaves a file that names it.
        const VcdFile early = ReadVcd(PathOf("pins.vcd"));
        EXPECT_EQ(early.error, "");
        EXPECT_EQ(early.names.size(), 50u);
        EXPECT_EQ(early.comments.at(0), "device \"Pinvane Sim FT232H\" serial \"SIM0001\"");
        clock.AdvanceMs(1);
        recorder->Record({0x0001, 0x0001, 0x0001});
        clock.AdvanceMs(1);
    }
    const std::string text = TextOf(PathOf("pins.vcd"));
    EXPECT_NE(text.find("\n$timescale\n  1 us\n$end\n"), std::string::npos) << text;

    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.sections.front(), "date");
    EXPECT_EQ(file.sections[1], "version");
    EXPECT_EQ(file.sections.back(), "enddefinitions");
    EXPECT_EQ(file.timescale, "1 us");
    EXPECT_EQ(file.comments.at(0), "device \"Pinvane Sim FT232H\" serial \"SIM0001\"");
    EXPECT_EQ(file.comments.at(1), "driver sim");
    EXPECT_EQ(std::count(file.sections.begin(), file.sections.end(), "scope"), 3);  // pinvane, GPIOL, GPIOH

    ASSERT_EQ(file.names.size(), 50u);
    EXPECT_EQ(std::vector<std::string>(file.names.begin(), file.names.begin() + 5),
              (std::vector<std::string>{"open", "gap", "GPIOL0", "GPIOL0_dir", "GPIOL0_drive"}));
    EXPECT_EQ(file.names[49], "GPIOH7_drive");

    // The values start with the first cycle, every wire known: no level before anything was read.
    EXPECT_EQ(file.times.front(), 4000u);
    for (const std::string& name : file.names) {
        EXPECT_EQ(file.changes.at(name).front().first, 4000u) << name;
        EXPECT_NE(ValueAt(file, name, 4000), 'x') << name;
    }
    EXPECT_EQ(ValueAt(file, "open", 4000), '1');
    EXPECT_EQ(ValueAt(file, "gap", 4000), '0');
}

TEST_F(VcdRecorder, EachPinsLevelDirectionAndDrivenLevelGoToItsOwnWires)
{
    struct Case {
        const char* pin;
        char level, dir, drive;
    };
    // GPIOL0 output high reading low (held from outside), GPIOL1 output low, GPIOL2 input high,
    // GPIOH3 output high, GPIOH7 input low. An input's drive wire shows its level: it is not driven.
    const PinFrame frame{0x0803, 0x0801, 0x0804 | 0x0800};
    const Case cases[] = {{"GPIOL0", '0', '1', '1'},
                          {"GPIOL1", '0', '1', '0'},
                          {"GPIOL2", '1', '0', '1'},
                          {"GPIOH3", '1', '1', '1'},
                          {"GPIOH7", '0', '0', '0'}};
    {
        auto recorder = Create();
        recorder->BeginSection("d", "s");
        clock.AdvanceMs(1);
        recorder->Record(frame);
        clock.AdvanceMs(1);
    }
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    for (const Case& c : cases) {
        const std::string pin = c.pin;
        EXPECT_EQ(ValueAt(file, pin, 1000), c.level) << pin;
        EXPECT_EQ(ValueAt(file, pin + "_dir", 1000), c.dir) << pin;
        EXPECT_EQ(ValueAt(file, pin + "_drive", 1000), c.drive) << pin;
    }
}

TEST_F(VcdRecorder, WritesOnlyChangesAtIntegerMicrosecondsSinceItsStart)
{
    {
        auto recorder = Create();
        clock.Advance(1500);
        recorder->BeginSection("d", "s");
        for (int tick = 0; tick < 20; ++tick) {
            clock.Advance(50'000);
            // GPIOL0 toggles every fourth tick; nothing else moves.
            const std::uint16_t level = (tick / 4) % 2 == 0 ? 0x0001 : 0x0000;
            recorder->Record({0x0001, level, level});
        }
    }
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    // The first tick, four toggles, the Close and the closing time.
    EXPECT_EQ(file.times, (std::vector<std::uint64_t>{51500, 251500, 451500, 651500, 851500, 1001500, 1001501}));
    EXPECT_EQ(file.changes.at("GPIOL0").size(), 5u);  // the first value, four toggles; kept at the Close
    EXPECT_EQ(file.changes.at("GPIOL1").size(), 1u);  // an input that reads 0 throughout
}

TEST_F(VcdRecorder, BetweenOpensThePinsKeepTheirLastLevelAndGapIsUp)
{
    {
        auto recorder = Create();
        recorder->BeginSection("d", "s");
        clock.AdvanceMs(10);
        recorder->Record({0, 0, 0xFFFF});
        recorder->EndSection();
        // Opened again within the same microsecond: the new run still starts after the old one.
        recorder->BeginSection("d", "s");
        clock.AdvanceMs(3);
        recorder->Record({0, 0, 0xFFF0});
        clock.AdvanceMs(10);
        recorder->EndSection();
        clock.AdvanceMs(5);
    }
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    using Change = std::pair<std::uint64_t, char>;
    EXPECT_EQ(file.changes.at("open"), (std::vector<Change>{{10000, '1'}, {10000, '0'}, {10001, '1'}, {23000, '0'}}));
    EXPECT_EQ(file.changes.at("gap"), (std::vector<Change>{{10000, '0'}, {10000, '1'}, {13000, '0'}, {23000, '1'}}));
    // GPIOL0 is 1 until the second Open's first cycle reads 0; GPIOH5 never moves.
    EXPECT_EQ(file.changes.at("GPIOL0"), (std::vector<Change>{{10000, '1'}, {13000, '0'}}));
    EXPECT_EQ(file.changes.at("GPIOH5"), (std::vector<Change>{{10000, '1'}}));
    EXPECT_EQ(file.times.back(), 28000u);
}

// A port without a high byte, a 16-pin one, the first again, the 16-pin one again: while a port
// that lacks a pin is open, and until a port that has it reads it, the pin's wires are x.
TEST_F(VcdRecorder, APinTheOpenPortLacksIsUnknownUntilAPortThatHasItReadsIt)
{
    {
        auto recorder = Create();
        const struct {
            std::uint16_t pinsRead;
            PinFrame frame;
        } kOpens[] = {
            {0x00FF, {0xFF00, 0xFF00, 0xFFFF}},  // what a cycle says of a pin the port lacks counts for nothing
            {0xFFFF, {0x0100, 0x0100, 0xFFFF}},  // GPIOH0 an output driven high
            {0x00FF, {0, 0, 0x00FF}},
            {0xFFFF, {0, 0, 0x00FF}},  // the same cycle as the last Open's, but now the high byte is read
        };
        for (const auto& open : kOpens) {
            recorder->BeginSection("d", "s", 0, open.pinsRead);
            clock.AdvanceMs(10);
            recorder->Record(open.frame);
            clock.AdvanceMs(10);
            recorder->EndSection();
            clock.AdvanceMs(10);
        }
    }
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.names.size(), 50u);  // the wires as ever: the file spans Opens of any port
    using Change = std::pair<std::uint64_t, char>;
    // x from the Open (the values begin with the first cycle), through the Close's gap.
    const std::vector<Change> high = {{10000, 'x'}, {40000, '1'}, {60000, 'x'}, {100000, '0'}};
    for (const char* wire : {"GPIOH0", "GPIOH0_dir", "GPIOH0_drive"})
        EXPECT_EQ(file.changes.at(wire), high) << wire;
    EXPECT_EQ(file.changes.at("GPIOH7_dir"), (std::vector<Change>{{10000, 'x'}, {40000, '0'}, {60000, 'x'}, {100000, '0'}}));
    EXPECT_EQ(file.changes.at("GPIOL0"), (std::vector<Change>{{10000, '1'}}));  // read throughout
}

TEST_F(VcdRecorder, ACycleThatDidNotRunForMoreThanTwoPeriodsIsAMarkedGap)
{
    {
        auto recorder = Create();
        recorder->BeginSection("d", "s", 50'000);
        std::uint16_t level = 0;
        // Late ticks (90 ms) are no gap; 5020 ms with no cycle is one, from one period after the
        // last cycle to the cycle that ends it.
        for (const std::uint64_t ms : {50, 50, 90, 50, 5020, 50}) {
            clock.AdvanceMs(static_cast<std::uint32_t>(ms));
            level ^= 1;
            recorder->Record({0, 0, level});
        }
    }
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.timescale, "1 ms");  // ten steps to the window's cycle
    using Change = std::pair<std::uint64_t, char>;
    EXPECT_EQ(file.changes.at("gap"), (std::vector<Change>{{50, '0'}, {290, '1'}, {5260, '0'}, {5310, '1'}}));
    EXPECT_EQ(file.changes.at("GPIOL0").size(), 6u);
    EXPECT_EQ(ValueAt(file, "GPIOL0", 5259), '0');  // the level read last before the gap, kept
}

TEST_F(VcdRecorder, TheTimescaleFitsTheCycleUnlessOneIsChosen)
{
    const struct {
        std::uint64_t cycleMicros;
        const char* chosen;  // null: none
        const char* timescale;
        std::uint64_t firstTime;  // the first cycle, 1234567 us after the start
    } cases[] = {
        {50'000, nullptr, "1 ms", 1234},   {50'000, "100us", "100 us", 12345}, {0, nullptr, "1 us", 1234567},
        {2'000, nullptr, "100 us", 12345}, {0, "10 ms", "10 ms", 123},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timescale);
        {
            auto recorder = Create();
            if (c.chosen != nullptr)
                recorder->SetTimescale(*VcdTimescale::Parse(c.chosen));
            recorder->BeginSection("d", "s", c.cycleMicros);
            clock.Advance(1'234'567);
            recorder->Record({0, 0, 1});
        }
        const VcdFile file = ReadVcd(PathOf("pins.vcd"));
        ASSERT_EQ(file.error, "");
        EXPECT_EQ(file.timescale, c.timescale);
        EXPECT_EQ(file.times.front(), c.firstTime);
    }
}

TEST(VcdTimescale, OnlyWhatReadersAcceptIsParsedAndTheFitPutsTenStepsInAPeriod)
{
    const struct {
        const char* text;
        std::uint64_t picos;  // 0: refused
    } parsed[] = {{"1ms", 1'000'000'000},
                  {"100 us", 100'000'000},
                  {"10ns", 10'000},
                  {"1 s", 1'000'000'000'000},
                  {"100ps", 100},
                  {"5ms", 0},
                  {"1000us", 0},
                  {"1 min", 0},
                  {"", 0},
                  {"ms", 0},
                  {"1  ms", 0}};
    for (const auto& c : parsed) {
        const auto timescale = VcdTimescale::Parse(c.text);
        EXPECT_EQ(timescale ? timescale->picos : 0, c.picos) << c.text;
        if (timescale) {
            EXPECT_EQ(VcdTimescale::Parse(timescale->Text()), timescale) << c.text;
        }
    }
    const struct {
        std::uint64_t periodPicos;
        const char* fit;
    } fits[] = {{50'000'000'000, "1 ms"}, {10'000'000, "1 us"}, {9'999'999, "100 ns"},
                {16'667, "1 ns"},         {0, "1 us"},          {3'600'000'000'000'000, "100 s"}};
    for (const auto& c : fits)
        EXPECT_EQ(VcdTimescale::Fit(c.periodPicos).Text(), c.fit) << c.periodPicos;
}

TEST_F(VcdRecorder, DeviceStringsCannotEndTheirComment)
{
    {
        auto recorder = Create();
        recorder->BeginSection("evil $end #5 1!", "S\"1\n$var");
        recorder->Record({0, 0, 0});
    }
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.comments.at(0), "device \"evil \\x24end #5 1!\" serial \"S\\x221\\x0a\\x24var\"");
    EXPECT_EQ(file.names.size(), 50u);
}

// The header as viewers have read it so far, byte for byte (the date aside): device strings
// quoted, the cycle, the marks' labels, a net's name on its pin.
TEST_F(VcdRecorder, TheHeaderStaysByteForByteAsItWas)
{
    {
        auto recorder = Create();
        std::array<std::string, CVcdRecorder::kPins> names;
        names[1] = "sda";
        recorder->SetPinNames(names);
        recorder->UseMarks({"start", "a \"b\""});
        recorder->BeginSection("Sim $1", "S1", 50'000);
    }
    EXPECT_EQ(HeaderOf(PathOf("pins.vcd")), R"vcd($date
  DATE
$end
$version
  Pinvane )vcd" PINVANE_VERSION_TEXT R"vcd(
$end
$comment
  device "Sim \x241" serial "S1"
$end
$comment
  driver sim
$end
$comment
  one sample per pin cycle of 50 ms: pulses shorter than the cycle may be missed
$end
$comment
  gap is 1 where the pins were not sampled; their wires keep the last level read
$end
$comment
  mark turns at each label, in this order:
  1 "start"
  2 "a \x22b\x22"
$end
$timescale
  1 ms
$end
$scope module pinvane $end
$var wire 1 ! open $end
$var wire 1 R gap $end
$var wire 1 S mark $end
$upscope $end
$scope module GPIOL $end
$var wire 1 " GPIOL0 $end
$var wire 1 # GPIOL0_dir $end
$var wire 1 $ GPIOL0_drive $end
$var wire 1 % sda $end
$var wire 1 & sda_dir $end
$var wire 1 ' sda_drive $end
$var wire 1 ( GPIOL2 $end
$var wire 1 ) GPIOL2_dir $end
$var wire 1 * GPIOL2_drive $end
$var wire 1 + GPIOL3 $end
$var wire 1 , GPIOL3_dir $end
$var wire 1 - GPIOL3_drive $end
$var wire 1 . GPIOL4 $end
$var wire 1 / GPIOL4_dir $end
$var wire 1 0 GPIOL4_drive $end
$var wire 1 1 GPIOL5 $end
$var wire 1 2 GPIOL5_dir $end
$var wire 1 3 GPIOL5_drive $end
$var wire 1 4 GPIOL6 $end
$var wire 1 5 GPIOL6_dir $end
$var wire 1 6 GPIOL6_drive $end
$var wire 1 7 GPIOL7 $end
$var wire 1 8 GPIOL7_dir $end
$var wire 1 9 GPIOL7_drive $end
$upscope $end
$scope module GPIOH $end
$var wire 1 : GPIOH0 $end
$var wire 1 ; GPIOH0_dir $end
$var wire 1 < GPIOH0_drive $end
$var wire 1 = GPIOH1 $end
$var wire 1 > GPIOH1_dir $end
$var wire 1 ? GPIOH1_drive $end
$var wire 1 @ GPIOH2 $end
$var wire 1 A GPIOH2_dir $end
$var wire 1 B GPIOH2_drive $end
$var wire 1 C GPIOH3 $end
$var wire 1 D GPIOH3_dir $end
$var wire 1 E GPIOH3_drive $end
$var wire 1 F GPIOH4 $end
$var wire 1 G GPIOH4_dir $end
$var wire 1 H GPIOH4_drive $end
$var wire 1 I GPIOH5 $end
$var wire 1 J GPIOH5_dir $end
$var wire 1 K GPIOH5_drive $end
$var wire 1 L GPIOH6 $end
$var wire 1 M GPIOH6_dir $end
$var wire 1 N GPIOH6_drive $end
$var wire 1 O GPIOH7 $end
$var wire 1 P GPIOH7_dir $end
$var wire 1 Q GPIOH7_drive $end
$upscope $end
$enddefinitions $end
)vcd");
}

TEST_F(VcdRecorder, WithoutAnOpenTheFileIsStillComplete)
{
    Create().reset();
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.names.size(), 50u);
    EXPECT_EQ(file.comments.at(0), "driver sim");
    EXPECT_EQ(file.times, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(ValueAt(file, "gap", 0), '1');  // nothing was sampled
    EXPECT_EQ(ValueAt(file, "GPIOL0", 0), 'x');
}

TEST_F(VcdRecorder, CloseFlushesWhatWasRecorded)
{
    auto recorder = Create();
    recorder->BeginSection("d", "s");
    clock.AdvanceMs(1);
    recorder->Record({0x00FF, 0x00AA, 0x00AA});
    clock.AdvanceMs(1);
    recorder->EndSection();
    // Still recording, yet the file on disk already holds the whole section.
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(ValueAt(file, "GPIOL1", 1000), '1');
    EXPECT_EQ(ValueAt(file, "open", 2000), '0');
}

TEST_F(VcdRecorder, AFileThatCannotBeCreatedIsOneLineNamingIt)
{
    std::string error;
    const std::string path = PathOf("no-such-folder/pins.vcd");
    EXPECT_EQ(CVcdRecorder::Create(path, "sim", error), nullptr);
    EXPECT_EQ(error, "cannot create " + path + ": No such file or directory");
}

#ifndef _WIN32
TEST_F(VcdRecorder, AFullDiskIsReportedAndStopsTheWriting)
{
    std::string error;
    auto recorder = CVcdRecorder::Create("/dev/full", "sim", error);
    ASSERT_NE(recorder, nullptr) << error;
    recorder->BeginSection("d", "s");  // the header goes out at Open
    EXPECT_TRUE(recorder->Failed());
    EXPECT_EQ(recorder->Error(), "writing /dev/full: No space left on device");
}
#endif

#ifdef __linux__
// A disk that fills up in the middle of a write (a file size limit does the same): the file ends
// with the last cycle that went out whole, never with half a line.
TEST_F(VcdRecorder, AFileCutShortByAFullDiskEndsWithItsLastWholeCycle)
{
    const auto record = [this](const std::string& name) {
        auto recorder = Create(name);
        recorder->BeginSection("d", "s", 1000);
        for (std::uint16_t tick = 0; tick < 3000; ++tick) {
            clock.Advance(1000);
            const auto levels = static_cast<std::uint16_t>(tick & 1 ? 0xFFFF : 0x0000);
            recorder->Record({0x00FF, levels, levels});
        }
        recorder->Finish();
        return std::pair{recorder->Failed(), recorder->Error()};
    };
    EXPECT_EQ(record("whole.vcd"), (std::pair<bool, std::string>{false, ""}));

    constexpr rlim_t kLimit = 150'001;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit previous = limit;
    limit.rlim_cur = kLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto [failed, error] = record("cut.vcd");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(failed);
    EXPECT_EQ(error, "writing " + PathOf("cut.vcd") + ": File too large");
    const std::string whole = TextOf(PathOf("whole.vcd")), cut = TextOf(PathOf("cut.vcd"));
    ASSERT_GT(cut.size(), 1000u);
    ASSERT_LE(cut.size(), kLimit);
    // The same records (the date aside), cut where the next cycle's time line begins.
    const std::size_t dateEnd = whole.find("$version");
    EXPECT_EQ(cut.substr(dateEnd), whole.substr(dateEnd, cut.size() - dateEnd));
    EXPECT_EQ(whole[cut.size()], '#');
    const VcdFile file = ReadVcd(PathOf("cut.vcd"));
    EXPECT_EQ(file.error, "");
}
#endif

}  // namespace

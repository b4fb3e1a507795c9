// The recorder's file: its header, its value changes on the clock seam, the sections of each
// Open, device strings that try to break out of their comment, and the ways writing fails.
#include "RecordingFixture.h"
#include "tests/support/VcdReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using VcdRecorder = RecordingTest;

TEST_F(VcdRecorder, HeaderNamesTheDeviceDriverAndWiresWithTheTimescaleOnItsOwnLine)
{
    {
        auto recorder = Create();
        clock.AdvanceMs(3);
        recorder->BeginSection("Pinvane Sim FT232H", "SIM0001");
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

    ASSERT_EQ(file.names.size(), 49u);
    EXPECT_EQ(file.names[0], "open");
    EXPECT_EQ(std::vector<std::string>(file.names.begin() + 1, file.names.begin() + 4),
              (std::vector<std::string>{"GPIOL0", "GPIOL0_dir", "GPIOL0_drive"}));
    EXPECT_EQ(file.names[48], "GPIOH7_drive");

    // Everything unknown at #0, the device closed.
    for (const std::string& name : file.names)
        EXPECT_EQ(ValueAt(file, name, 0), name == "open" ? '0' : 'x') << name;
    EXPECT_EQ(ValueAt(file, "open", 3000), '1');
}

TEST_F(VcdRecorder, EachPinsLevelDirectionAndDrivenLevelGoToItsOwnWires)
{
    struct Case {
        const char* pin;
        char level, dir, drive;
    };
    // GPIOL0 output high reading low (held from outside), GPIOL1 output low, GPIOL2 input high,
    // GPIOH3 output high, GPIOH7 input low.
    const PinFrame frame{0x0803, 0x0801, 0x0804 | 0x0800};
    const Case cases[] = {{"GPIOL0", '0', '1', '1'},
                          {"GPIOL1", '0', '1', '0'},
                          {"GPIOL2", '1', '0', 'z'},
                          {"GPIOH3", '1', '1', '1'},
                          {"GPIOH7", '0', '0', 'z'}};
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
    // #0, the Open, the first tick, four toggles, the Close and the closing time.
    EXPECT_EQ(file.times, (std::vector<std::uint64_t>{0, 1500, 51500, 251500, 451500, 651500, 851500, 1001500, 1001501}));
    const auto& level = file.changes.at("GPIOL0");
    EXPECT_EQ(level.size(), 7u);                      // x, 1, four toggles, x at the Close
    EXPECT_EQ(file.changes.at("GPIOL1").size(), 3u);  // an input that reads 0 throughout: x, 0, x
}

TEST_F(VcdRecorder, EachOpenIsARunOfTheOpenWireWithUnknownPinsBetween)
{
    {
        auto recorder = Create();
        recorder->BeginSection("d", "s");
        clock.AdvanceMs(10);
        recorder->Record({0, 0, 0xFFFF});
        recorder->EndSection();
        // Opened again within the same microsecond: the new run still starts after the old one.
        recorder->BeginSection("d", "s");
        recorder->Record({0, 0, 0xFFFF});
        clock.AdvanceMs(10);
        recorder->EndSection();
        clock.AdvanceMs(5);
    }
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    const auto& open = file.changes.at("open");
    ASSERT_EQ(open.size(), 5u);
    EXPECT_EQ(open[1], (std::pair<std::uint64_t, char>{1, '1'}));  // after the #0 values
    EXPECT_EQ(open[2], (std::pair<std::uint64_t, char>{10000, '0'}));
    EXPECT_EQ(open[3], (std::pair<std::uint64_t, char>{10001, '1'}));
    EXPECT_EQ(open[4], (std::pair<std::uint64_t, char>{20000, '0'}));
    EXPECT_EQ(ValueAt(file, "GPIOH5", 10000), 'x');
    EXPECT_EQ(ValueAt(file, "GPIOH5", 10001), '1');
    EXPECT_EQ(ValueAt(file, "GPIOH5", 20000), 'x');
    EXPECT_EQ(file.times.back(), 25000u);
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
    EXPECT_EQ(file.names.size(), 49u);
}

TEST_F(VcdRecorder, WithoutAnOpenTheFileIsStillComplete)
{
    Create().reset();
    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.names.size(), 49u);
    EXPECT_EQ(file.comments.at(0), "driver sim");
    EXPECT_EQ(file.times, (std::vector<std::uint64_t>{0, 1}));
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
    recorder->BeginSection("d", "s");
    recorder->Record({0, 0, 0});
    EXPECT_FALSE(recorder->Failed());  // still in the buffer
    recorder->EndSection();
    EXPECT_TRUE(recorder->Failed());
    EXPECT_EQ(recorder->Error(), "writing /dev/full: No space left on device");
}
#endif

}  // namespace

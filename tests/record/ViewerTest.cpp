// Recordings opened with the tools people open them in: sigrok (PulseView's library) must read
// back the same values, GTKWave's vcd2fst must convert them without a word. And a square wave on
// the simulated chip comes out with its edges where the virtual clock put them.
#include "RecordingFixture.h"
#include "RunCommand.h"
#include "tests/support/VcdReader.h"

#include "driver/FtDevice.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"
#include "sim/Bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

std::string WithoutMetaLines(const std::string& path)
{
    std::ifstream in(path);
    std::ofstream out(path + ".vcd");
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("META "))
            out << line << '\n';
    return path + ".vcd";
}

// Readers turn x and z into 0.
char AsSample(char value) { return value == '1' ? '1' : '0'; }

class Viewers : public RecordingTest {
protected:
    // sigrok reads the file and writes it out again as VCD; every wire has the same value at
    // every time we wrote, up to the closing time, which ends the samples.
    void ExpectSigrokReadsTheSameValues(const std::string& path)
    {
        const std::string back = path + ".sigrok.vcd";
        const CommandRun run = RunCommand("sigrok-cli -I vcd -i " + Quote(path) + " -O vcd -o " + Quote(back));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        const VcdFile ours = ReadVcd(path);
        // sigrok-cli puts its "META samplerate" note at the head of what it writes.
        const VcdFile theirs = ReadVcd(WithoutMetaLines(back));
        ASSERT_EQ(ours.error, "");
        ASSERT_EQ(theirs.error, "");
        ASSERT_EQ(theirs.names, ours.names);
        int differences = 0;
        // sigrok's samples start at the first time in the file.
        const std::uint64_t first = ours.times.front();
        for (std::size_t k = 0; k + 1 < ours.times.size(); ++k) {
            const std::uint64_t t = ours.times[k];
            for (const std::string& name : ours.names) {
                const char expected = AsSample(ValueAt(ours, name, t));
                const char got = ValueAt(theirs, name, t - first);
                if (got != expected && ++differences <= 5)
                    ADD_FAILURE() << name << " at #" << t << ": sigrok reads " << got << ", we wrote " << expected;
            }
        }
        EXPECT_EQ(differences, 0);
    }

    void ExpectVcd2fstConvertsSilently(const std::string& path)
    {
        const CommandRun run = RunCommand("vcd2fst " + Quote(path) + " " + Quote(path + ".fst"));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(std::filesystem::file_size(path + ".fst") > 0);
    }

    void ExpectReadersAccept(const std::string& path)
    {
        ExpectSigrokReadsTheSameValues(path);
        ExpectVcd2fstConvertsSilently(path);
    }
};

// Recordings of every shape: sections, every pin moving, inputs and outputs, no Open at all.
struct Shape {
    const char* name;
    std::function<void(CVcdRecorder&, CVirtualClock&)> record;
};

void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class ViewersOnShapes : public Viewers, public ::testing::WithParamInterface<Shape> {};

TEST_P(ViewersOnShapes, ReadTheRecording)
{
    {
        auto recorder = Create();
        GetParam().record(*recorder, clock);
    }
    ExpectReadersAccept(PathOf("pins.vcd"));
}

const Shape kShapes[] = {
    {"NoOpen", [](CVcdRecorder&, CVirtualClock& clock) { clock.AdvanceMs(20); }},
    {"EveryPinMoving",
     [](CVcdRecorder& r, CVirtualClock& clock) {
         r.BeginSection("Pinvane Sim FT232H", "SIM0001");
         std::uint32_t x = 12345;
         for (int tick = 0; tick < 200; ++tick) {
             x = x * 1103515245u + 12345u;
             const auto direction = static_cast<std::uint16_t>(x >> 16);
             x = x * 1103515245u + 12345u;
             const auto driven = static_cast<std::uint16_t>(x >> 16);
             // Outputs read back what they drive, except GPIOL3 (held low) and GPIOH0 (held high).
             const auto levels =
                 static_cast<std::uint16_t>((((driven & direction) | (~direction & (x >> 3))) & ~0x0008u) | 0x0100u);
             r.Record({direction, driven, levels});
             clock.AdvanceMs(1);
         }
     }},
    {"ThreeOpens",
     [](CVcdRecorder& r, CVirtualClock& clock) {
         for (int open = 0; open < 3; ++open) {
             r.BeginSection("d", "s");
             for (int tick = 0; tick < 10; ++tick) {
                 clock.AdvanceMs(5);
                 r.Record({0x00FF, static_cast<std::uint16_t>(tick), static_cast<std::uint16_t>(tick * 0x0101)});
             }
             r.EndSection();
             clock.AdvanceMs(open == 1 ? 0 : 30);  // the second Open follows at once
         }
     }},
    {"PortsThatLackPins",
     [](CVcdRecorder& r, CVirtualClock& clock) {
         // x on the wires of the pins a port lacks, in the first values and among the changes.
         for (const std::uint16_t pinsRead : {0x000F, 0xFFFF, 0x00FF}) {
             r.BeginSection("d", "s", 0, pinsRead);
             for (int tick = 0; tick < 10; ++tick) {
                 clock.AdvanceMs(5);
                 r.Record({0x0101, static_cast<std::uint16_t>(tick * 0x0101), static_cast<std::uint16_t>(~tick & pinsRead)});
             }
             r.EndSection();
             clock.AdvanceMs(30);
         }
     }},
    {"OddDeviceStrings",
     [](CVcdRecorder& r, CVirtualClock& clock) {
         r.BeginSection("$end $enddefinitions #9 1!", "\"\\\n");
         clock.AdvanceMs(1);
         r.Record({0, 0, 0xFFFF});
     }},
};

INSTANTIATE_TEST_SUITE_P(, ViewersOnShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// A serial line that idles high, recorded by the window's 50 ms cycle across a Close and the
// next Open: sigrok's UART decoder finds the bytes sent and nothing in the time between.
TEST_F(Viewers, TheUartDecoderSeesNoFalseByteAcrossACloseAndOpen)
{
    constexpr std::uint32_t kCycleMs = 50, kCyclesPerBit = 10;  // 2 baud
    const auto send = [this](CVcdRecorder& r, std::vector<int> bits) {
        for (const int bit : bits)
            for (std::uint32_t k = 0; k < kCyclesPerBit; ++k) {
                clock.AdvanceMs(kCycleMs);
                r.Record({0, 0, static_cast<std::uint16_t>(bit)});
            }
    };
    const auto frame = [](std::uint8_t byte) {
        std::vector<int> bits = {1, 1, 0};  // idle, start bit
        for (int k = 0; k < 8; ++k)
            bits.push_back((byte >> k) & 1);
        bits.insert(bits.end(), {1, 1});  // stop bit, idle
        return bits;
    };
    {
        auto recorder = Create();
        recorder->BeginSection("d", "s", kCycleMs * 1000);
        send(*recorder, frame('H'));
        recorder->EndSection();
        clock.AdvanceMs(2000);
        recorder->BeginSection("d", "s", kCycleMs * 1000);
        send(*recorder, frame('i'));
    }
    const std::string decode = "sigrok-cli -I vcd -i " + Quote(PathOf("pins.vcd")) + " -P uart:rx=GPIOL0:baudrate=2 -A uart";
    const CommandRun data = RunCommand(decode + "=rx-data");
    ASSERT_EQ(data.status, 0) << data.output;
    EXPECT_EQ(data.output, "uart-1: 48\nuart-1: 69\n");
    const CommandRun all = RunCommand(decode);
    EXPECT_EQ(all.output.find("rror"), std::string::npos) << all.output;
    EXPECT_EQ(all.output.find("Frame"), std::string::npos) << all.output;
}

TEST_F(Viewers, SquareWaveOnTheSimulatedChipHasItsEdgesAtTheirTimes)
{
    constexpr std::uint32_t kPeriodMs = 200;        // high for 100 ms from clock time 0, then low, ...
    constexpr std::uint64_t kCycleMicros = 50'000;  // the window's cycle
    const auto sim = sim::Bench().Ft232h("Sim square", "SQ1").SquareWave("GPIOL4", kPeriodMs).Build();
    CScopedFtDriver useSim(*sim);
    const std::uint64_t origin = clock.NowMicros();  // 7 s: a whole number of periods
    std::uint64_t longestExchange = 0;
    std::uint64_t firstTick = 0, lastTick = 0;  // file times of the first and last cycle's start
    {
        auto recorder = Create();
        CFtDevice device;
        BringUpMpsse(device, "Sim square");
        ASSERT_NE(SyncMpsse(device, 2000), 0);
        recorder->BeginSection("Sim square", "SQ1");
        // Cycles start on whole multiples of the cycle, so every edge of the wave falls on a cycle's start.
        std::uint64_t tick = (clock.NowMicros() - origin) / kCycleMicros * kCycleMicros;
        for (int n = 0; n < 40; ++n) {
            tick += kCycleMicros;
            clock.Advance(origin + tick - clock.NowMicros());
            const PinBytes pins = ExchangePins(device, 0, 0, 0, 0);
            longestExchange = std::max(longestExchange, clock.NowMicros() - origin - tick);
            recorder->Record({0, 0, static_cast<std::uint16_t>(pins.lowPins | pins.highPins << 8)});
            (n == 0 ? firstTick : lastTick) = tick;
        }
        recorder->EndSection();
        device.Close();
    }
    ASSERT_LT(longestExchange, kCycleMicros);

    const VcdFile file = ReadVcd(PathOf("pins.vcd"));
    ASSERT_EQ(file.error, "");
    std::vector<std::pair<std::uint64_t, char>> edges;
    const auto& changes = file.changes.at("GPIOL4");
    for (std::size_t k = 1; k < changes.size(); ++k)
        if (changes[k - 1].second != 'x' && changes[k].second != 'x')
            edges.push_back(changes[k]);
    // Each edge shows at the sample of the cycle that starts with it, one exchange later.
    const std::uint64_t half = kPeriodMs * 500u;
    std::vector<std::uint64_t> expected;
    for (std::uint64_t e = half; e <= lastTick; e += half)
        if (e > firstTick)
            expected.push_back(e);
    ASSERT_GE(expected.size(), 19u);  // 40 cycles of 50 ms see 19 or 20 edges of a 200 ms wave
    ASSERT_EQ(edges.size(), expected.size());
    for (std::size_t k = 0; k < edges.size(); ++k) {
        EXPECT_GE(edges[k].first, expected[k]) << "edge " << k;
        EXPECT_LE(edges[k].first, expected[k] + longestExchange) << "edge " << k;
        EXPECT_EQ(edges[k].second, (expected[k] / half) % 2 == 0 ? '1' : '0') << "edge " << k;
    }
    ExpectReadersAccept(PathOf("pins.vcd"));
}

}  // namespace

// The MPSSE in clock time: each command takes its time, pin reads sample the board when they
// run, clock-only commands space them, and a full answer FIFO stops the engine until the host
// reads, as a logged stall.
#include "driver/FtDevice.h"
#include "driver/VirtualClock.h"
#include "sim/Bench.h"
#include "sim/ChipPort.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(const Bytes& unit, int times, Bytes tail = {})
{
    Bytes out;
    for (int k = 0; k < times; ++k)
        out.insert(out.end(), unit.begin(), unit.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

class EngineTiming : public ::testing::Test {
protected:
    explicit EngineTiming(sim::MpsseTiming timing = {})
    {
        port.SetBitMode(2);
        port.SetTiming(timing);
    }

    // Writes it all, waiting on the clock for room in the command FIFO.
    void Send(const Bytes& bytes)
    {
        std::size_t sent = 0;
        while ((sent += port.Write(bytes.data() + sent, bytes.size() - sent)) < bytes.size())
            clock.Advance(port.NextRoomMicros(bytes.size() - sent) - clock.NowMicros());
    }
    Bytes TakeAll()
    {
        Bytes out(port.Ready());
        out.resize(port.Take(out.data(), out.size()));
        return out;
    }

    CVirtualClock clock{1'000'000};  // 1 s: a whole number of every period below
    CScopedClock clockScope{clock};
    sim::CChipPort port{true};
};

TEST_F(EngineTiming, PinReadsSampleTheBoardWhenTheyRun)
{
    port.Board().SquareWaveNanos(0, 4000);  // GPIOL0 high for 2 us, low for 2 us
    Send(Repeat({0x81, 0x83}, 20, {0x87}));
    clock.Advance(19);
    EXPECT_EQ(port.Ready(), 0u);  // the Send Immediate runs at 20 us: two commands of 0.5 us a sample
    clock.Advance(1);
    const Bytes answers = TakeAll();
    ASSERT_EQ(answers.size(), 40u);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(answers[2 * k], (k / 2) % 2 == 0 ? 0xFF : 0xFE) << "sample " << k;
        EXPECT_EQ(answers[2 * k + 1], 0xFF);
    }
}

TEST_F(EngineTiming, ClockOnlyCommandsSpaceTheSamplesByTheShiftClock)
{
    const struct {
        const char* name;
        Bytes setup;  // 1 us for two commands
        Bytes delay;
        std::uint64_t sampleNanos;
    } cases[] = {
        // 60 MHz / ((1 + 2) x 2) = 10 MHz: 0x8F 09 00 clocks 80 bits, 8 us, after its own 0.5 us.
        {"8F at 10 MHz", {0x8A, 0x86, 0x02, 0x00}, {0x8F, 0x09, 0x00}, 1000 + 500 + 8000},
        // 0x8E 03 clocks 4 bits; after a reset the 60 MHz is divided by 5: 12 MHz / 2 = 6 MHz.
        {"8E at 6 MHz", {0x86, 0x00, 0x00, 0x85}, {0x8E, 0x03}, 1000 + 500 + 4 * 1000 / 6},
        {"none", {0x8A, 0x85}, {}, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.Restart();
        port.SetBitMode(2);
        Bytes unit = {0x81, 0x83};
        unit.insert(unit.end(), c.delay.begin(), c.delay.end());
        Send(c.setup);
        Send(Repeat(unit, 10, {0x87}));
        // The tenth sample's delay ends, then the Send Immediate runs.
        const std::uint64_t doneMicros = (1000 + 10 * c.sampleNanos + 999) / 1000;
        clock.Advance(doneMicros - 1);
        EXPECT_EQ(port.Ready(), 0u);
        clock.Advance(1);
        EXPECT_EQ(TakeAll().size(), 20u);
        clock.AdvanceMs(1);
    }
}

class SmallHostBuffer : public EngineTiming {
protected:
    SmallHostBuffer()
        : EngineTiming({.commandTicks = 30, .commandFifoBytes = 1024, .answerFifoBytes = 1024, .hostBufferBytes = 512})
    {
    }
};

TEST_F(SmallHostBuffer, AFullAnswerFifoStopsTheEngineUntilTheHostReads)
{
    port.Board().Signal(0, [](std::uint64_t nanos) { return nanos % 2'000'000 < 1'000'000; });  // 1 ms high, 1 ms low
    const std::uint64_t start = clock.NowMicros();
    Send(Repeat({0x81, 0x83}, 1000, {0x87}));
    clock.Advance(start + 5000 - clock.NowMicros());  // the host reads nothing for 5 ms
    Bytes answers;
    while (answers.size() < 2000) {
        const Bytes more = TakeAll();
        answers.insert(answers.end(), more.begin(), more.end());
        if (more.empty())
            clock.Advance(port.NextArrival().value() > clock.NowMicros() ? port.NextArrival().value() - clock.NowMicros() : 1);
    }
    // 512 bytes in the host's buffer and 1024 in the chip: the 769th sample waits for the read.
    ASSERT_EQ(port.Stalls().size(), 1u);
    const sim::EngineStall& stall = port.Stalls()[0];
    EXPECT_FALSE(stall.dry);
    EXPECT_EQ(stall.readsBefore, 1536u);
    EXPECT_EQ(stall.startTicks, (start * 1000 + 768 * 1000) * 60 / 1000);
    EXPECT_EQ(stall.startTicks + stall.ticks, (start + 5000) * 60);
    // Before the stall the samples are those of the first millisecond, high; after it they are
    // taken from 5 ms on, low, though their place in the stream says 768 us: the data alone
    // cannot show the stall.
    EXPECT_EQ(answers[2 * 767] & 1u, 1u);
    EXPECT_EQ(answers[2 * 768] & 1u, 0u);
    EXPECT_EQ(answers[2 * 999] & 1u, 0u);
}

TEST(EngineTimingDriver, AWriteLongerThanTheCommandFifoWaitsForTheEngineAndAStalledOneTimesOut)
{
    CVirtualClock clock(1'000'000);
    CScopedClock useClock(clock);
    const auto sim = sim::Bench().Ft232h("Timed").TimedMpsse(sim::MpsseTiming{.hostBufferBytes = 512}).Build();
    CScopedFtDriver useSim(*sim);
    CFtDevice device;
    device.OpenEx("Timed", FT_OPEN_BY_DESCRIPTION);
    device.SetBitMode(0, 2);
    device.SetTimeouts(200, 50);
    // 4000 command bytes through a 1 KiB FIFO: the write returns once the engine has taken them.
    const Bytes batch = Repeat({0x81, 0x83}, 700, {0x87});
    const std::uint64_t before = clock.NowMicros();
    EXPECT_EQ(device.Write(batch.data(), static_cast<std::uint32_t>(batch.size())), batch.size());
    EXPECT_GE(clock.NowMicros() - before, (batch.size() - 1024) / 2);
    // Nobody reads: 1536 answer bytes fill the buffers, the engine stops, the write times out.
    const Bytes more = Repeat({0x81, 0x83}, 2000);
    const std::uint32_t written = device.Write(more.data(), static_cast<std::uint32_t>(more.size()));
    EXPECT_LT(written, more.size());
    EXPECT_EQ(sim->Device(0).Port().Stalls().size(), 0u);  // still waiting: logged when it ends
    std::vector<std::uint8_t> answers(1400);
    EXPECT_EQ(device.Read(answers.data(), 1400), 1400u);
    EXPECT_EQ(sim->Device(0).Port().Stalls().size(), 1u);
}

}  // namespace

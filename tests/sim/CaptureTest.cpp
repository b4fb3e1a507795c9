// Capture on the simulated chip whose MPSSE runs in clock time: the samples keep the chip's
// schedule, the rate holds, and a stall (an answer FIFO that overflows, a command FIFO that runs
// dry) comes out as a gap of its length at its place, never as silent data.
#include "mpsse/Capture.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/SyncMpsse.h"
#include "sim/Bench.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Gap {
    std::uint64_t at;  // samples before it
    std::uint64_t ticks;
};

class CCollect final : public mpsse::ICaptureSink {
public:
    void Samples(const std::uint16_t* samples, std::size_t count) override
    {
        const std::uint64_t before = all.size();
        all.insert(all.end(), samples, samples + count);
        if (pause && before < pauseAt && all.size() >= pauseAt)
            pause();
    }
    void Gap(std::uint64_t ticks) override { gaps.push_back({all.size(), ticks}); }

    std::vector<std::uint16_t> all;
    std::vector<::Gap> gaps;
    std::uint64_t pauseAt = 0;
    std::function<void()> pause;
};

class Capture : public ::testing::Test {
protected:
    // Samples that differ from a square wave of `periodNanos` on `mask` sampled at the plan's
    // schedule, from the start (whole microseconds: the first write's time) that fits best.
    std::uint64_t OffSchedule(std::uint16_t mask, std::uint64_t periodNanos) const
    {
        std::uint64_t best = UINT64_MAX;
        for (std::uint64_t startNanos = 0; startNanos < periodNanos; startNanos += 1000) {
            std::uint64_t off = 0;
            for (std::size_t i = 0; i < sink.all.size(); ++i) {
                // GPIOH is read by 0x83, one command after 0x81.
                const std::uint64_t t = startNanos + (plan_.SampleTicks(i) + (mask > 0xFF ? mpsse::kCommandTicks : 0)) * 50 / 3;
                const bool high = (t / (periodNanos / 2)) % 2 == 0;
                off += ((sink.all[i] & mask) != 0) != high;
            }
            best = std::min(best, off);
        }
        return best;
    }

    void Open(sim::Bench bench)
    {
        m_sim = bench.Build();
        m_use.emplace(*m_sim);
        BringUpMpsse(device, "Cap");
        ASSERT_NE(SyncMpsse(device, 2000), 0);
        Port().ClearStalls();
    }
    sim::CChipPort& Port() { return m_sim->Device(0).Port(); }

    mpsse::CaptureResult Run(std::uint64_t periodPicos, std::uint64_t samples)
    {
        std::string error;
        const auto plan = mpsse::PlanCapture(periodPicos, 0, error, Port().Timing()->commandFifoBytes);
        EXPECT_TRUE(plan) << error;
        plan_ = *plan;
        mpsse::CaptureLimits limits;
        limits.samples = samples;
        try {
            return mpsse::RunCapture(device, plan_, sink, limits);
        } catch (CFtException* e) {
            ADD_FAILURE() << e->m_function;
            delete e;
            return {};
        }
    }
    // The stalls the chip really had while capturing, of more than `ticks`.
    std::vector<sim::EngineStall> Stalls(std::uint64_t ticks = 0)
    {
        std::vector<sim::EngineStall> out;
        for (const auto& s : Port().Stalls())
            if (s.ticks > ticks)
                out.push_back(s);
        return out;
    }

    CVirtualClock clock{1'000'000};
    CScopedClock useClock{clock};
    std::unique_ptr<sim::CSimDriver> m_sim;
    std::optional<CScopedFtDriver> m_use;
    CFtDevice device;
    CCollect sink;
    mpsse::CapturePlan plan_;
};

TEST_F(Capture, SamplesKeepTheChipsScheduleAtFullRate)
{
    Open(std::move(sim::Bench().Ft232h("Cap").TimedMpsse().SquareWaveNanos("GPIOL3", 10'000)));
    const std::uint64_t start = clock.NowMicros();
    const mpsse::CaptureResult result = Run(0, 200'000);
    ASSERT_EQ(sink.all.size(), 200'000u);
    EXPECT_EQ(result.samples, 200'000u);
    EXPECT_EQ(plan_.periodTicks, 60u);  // 1 us: two reads of 0.5 us
    // Every sample where the chip's schedule puts it: not one early or late in 200 000.
    EXPECT_EQ(OffSchedule(0x08, 10'000), 0u);
    // No stall on the chip, none reported; the host kept up with 1 M samples/s of clock time.
    EXPECT_EQ(Stalls().size(), 0u);
    EXPECT_EQ(result.gaps, 0u);
    const double rate = 200'000.0 / static_cast<double>(clock.NowMicros() - start) * 1e6;
    EXPECT_GT(rate, 900'000.0) << rate;
}

TEST_F(Capture, ClockOnlyCommandsMakeThePeriodAsked)
{
    Open(std::move(sim::Bench().Ft232h("Cap").TimedMpsse().SquareWaveNanos("GPIOH2", 100'000)));
    Run(10'000'000, 5000);  // 10 us: 100 000 samples a second
    EXPECT_EQ(plan_.periodTicks, 600u);
    ASSERT_EQ(sink.all.size(), 5000u);
    EXPECT_EQ(OffSchedule(0x0400, 100'000), 0u);
    EXPECT_EQ(Stalls().size(), 0u);
}

TEST(CapturePlan, PeriodsAreMadeOfReadsAndClockOnlyCommands)
{
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        std::uint64_t picos;
        std::uint64_t ticks;
        Bytes commands;
        std::uint16_t divisor;
    } cases[] = {
        {0, 60, {0x81, 0x83}, 0},
        {1'000'000, 60, {0x81, 0x83}, 0},
        {10'000'000, 600, {0x81, 0x83, 0x8F, 0x1C, 0x00, 0x8E, 0x07}, 0},  // 29 x 8 + 8 clocks at 30 MHz
        {2'000'000, 122, {0x81, 0x83, 0x8F, 0x01, 0x00}, 0},               // the nearest to 2 us
        {1'000'000'000, 60'000, {0x81, 0x83, 0x8F, 0x9D, 0x0E, 0x8E, 0x03}, 0},
        {100'000'000'000, 6'000'000, {}, 5},  // 10 Hz needs a slower TCK
    };
    for (const auto& c : cases) {
        std::string error;
        const auto plan = mpsse::PlanCapture(c.picos, 0, error);
        ASSERT_TRUE(plan) << c.picos << ": " << error;
        EXPECT_NEAR(static_cast<double>(plan->periodTicks), static_cast<double>(c.ticks), static_cast<double>(c.ticks) * 1e-4)
            << c.picos;
        if (!c.commands.empty()) {
            EXPECT_EQ(plan->sampleCommands, c.commands) << c.picos;
        }
        EXPECT_EQ(plan->divisor, c.divisor) << c.picos;
    }
    std::string error;
    EXPECT_FALSE(mpsse::PlanCapture(500'000, 0, error));
    EXPECT_EQ(error, "the shortest sample period is 1 us (two pin reads of 0.5 us), so at most 1e+06 samples/s");
    EXPECT_FALSE(mpsse::PlanCapture(10'000'000, 0x0001, error));
    EXPECT_NE(error.find("GPIOL0 (TCK)"), std::string::npos) << error;
    EXPECT_TRUE(mpsse::PlanCapture(0, 0x0001, error));  // reads alone drive nothing
}

// The host stops reading for 30 ms while a chip with a 4 KiB command FIFO, a 1 KiB answer FIFO
// and a host with a 1 KiB receive buffer have two batches of 2 KiB of answers to make: the
// answer FIFO overflows and the engine stops; the gap comes where and as long as that.
TEST_F(Capture, AnAnswerFifoThatOverflowsIsAGapOfItsLengthAtItsPlace)
{
    Open(std::move(sim::Bench().Ft232h("Cap").TimedMpsse(
        sim::MpsseTiming{.commandFifoBytes = 4096, .answerFifoBytes = 1024, .hostBufferBytes = 1024})));
    sink.pauseAt = 20'000;
    sink.pause = [this] { clock.AdvanceMs(30); };
    const std::uint64_t readsBefore = Port().Processor().PinReads();
    const mpsse::CaptureResult result = Run(0, 60'000);
    const auto stalls = Stalls(60 * mpsse::kStallFloorMicros);
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_FALSE(stalls[0].dry);
    ASSERT_EQ(sink.gaps.size(), 1u);
    EXPECT_EQ(result.gaps, 1u);
    EXPECT_NEAR(static_cast<double>(sink.gaps[0].ticks), static_cast<double>(stalls[0].ticks), 60.0 * mpsse::kStallFloorMicros);
    EXPECT_NEAR(static_cast<double>(sink.gaps[0].at), static_cast<double>(stalls[0].readsBefore - readsBefore) / 2, 512.0);
    EXPECT_EQ(sink.all.size(), 60'000u);
}

// The host stops for 30 ms with two batches (0.5 ms) of commands written ahead: the engine runs
// out of commands and waits for the next batch.
TEST_F(Capture, ACommandFifoThatRunsDryIsAGapAtTheLateBatch)
{
    Open(std::move(sim::Bench().Ft232h("Cap").TimedMpsse()));
    sink.pauseAt = 20'000;
    sink.pause = [this] { clock.AdvanceMs(30); };
    const std::uint64_t readsBefore = Port().Processor().PinReads();
    const mpsse::CaptureResult result = Run(0, 60'000);
    const auto stalls = Stalls(60 * mpsse::kStallFloorMicros);
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_TRUE(stalls[0].dry);
    ASSERT_EQ(result.gaps, 1u);
    EXPECT_NEAR(static_cast<double>(sink.gaps[0].ticks), static_cast<double>(stalls[0].ticks), 60.0 * mpsse::kStallFloorMicros);
    EXPECT_EQ(sink.gaps[0].at, (stalls[0].readsBefore - readsBefore) / 2);
}

}  // namespace

// Capture on the simulated chip with its MPSSE in clock time: the rate reached beside the
// model's limit, the host's CPU for a million samples beside the chip alone making them, and a
// long capture with stalls made on purpose: gaps reported beside stalls made, and memory.
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/Capture.h"
#include "mpsse/SyncMpsse.h"
#include "record/CaptureFile.h"
#include "sim/Bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

// Hands the samples on to a file, or keeps nothing; and now and then keeps the host busy.
class CHost final : public mpsse::ICaptureSink {
public:
    void Samples(const std::uint16_t* samples, std::size_t count) override
    {
        benchmark::DoNotOptimize(samples);
        if (next != nullptr)
            next->Samples(samples, count);
        n += count;
        if (pauseEveryMicros != 0 && clock != nullptr && clock->NowMicros() >= nextPause) {
            nextPause = clock->NowMicros() + pauseEveryMicros;
            clock->Advance(pauseMicros);  // the host busy elsewhere
        }
    }
    void Gap(std::uint64_t ticks) override
    {
        if (next != nullptr)
            next->Gap(ticks);
        ++gaps;
    }
    mpsse::ICaptureSink* next = nullptr;
    std::uint64_t n = 0, gaps = 0;
    CVirtualClock* clock = nullptr;
    std::uint64_t pauseEveryMicros = 0, pauseMicros = 0, nextPause = 0;
};

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One capture of `samples` at full rate; `file` empty: to a sink that keeps nothing.
void Capture(benchmark::State& state, std::uint64_t samples, const char* file, std::uint64_t pauseEveryMicros = 0)
{
    double rate = 0, limit = 0, gaps = 0, stalls = 0, rssGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CVirtualClock clock(1'000'000);
        CScopedClock useClock(clock);
        auto sim = sim::Bench().Ft232h("Bench capture").TimedMpsse().SquareWaveNanos("GPIOL0", 10'000).Build();
        CScopedFtDriver useSim(*sim);
        CFtDevice device;
        std::string error;
        try {
            BringUpMpsse(device, "Bench capture");
            SyncMpsse(device, 2000);
        } catch (CFtException* raised) {
            const std::unique_ptr<CFtException> failure(raised);
            state.SkipWithError(failure->GetErrorText().c_str());
            return;
        }
        sim->Device(0).Port().ClearStalls();
        const auto plan = *mpsse::PlanCapture(0, 0, error);
        CHost null;
        null.clock = &clock;
        null.pauseEveryMicros = pauseEveryMicros;
        null.pauseMicros = 10'000;
        null.nextPause = clock.NowMicros() + pauseEveryMicros;
        std::unique_ptr<CCaptureFile> out;
        const std::string path = (std::filesystem::temp_directory_path() / file).string();
        if (*file != '\0') {
            out = CCaptureFile::Create(
                path, {"Bench capture", "B1", "sim", {0, 1, 2, 3, 8, 9, 10, 11}, {"a", "b", "c", "d", "e", "f", "g", "h"}, plan},
                std::nullopt, error);
            if (!out) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        mpsse::CaptureLimits limits;
        limits.samples = samples;
        const long rssBefore = MaxRssKb();
        const std::uint64_t start = clock.NowMicros();
        state.ResumeTiming();
        mpsse::CaptureResult result;
        try {
            null.next = out.get();
            result = mpsse::RunCapture(device, plan, null, limits);
        } catch (CFtException* raised) {
            const std::unique_ptr<CFtException> failure(raised);
            state.SkipWithError(failure->GetErrorText().c_str());
            return;
        }
        if (out)
            out->Finish();
        state.PauseTiming();
        rate = static_cast<double>(result.samples) * 1e6 / static_cast<double>(clock.NowMicros() - start);
        limit = plan.RateHz();
        gaps = static_cast<double>(result.gaps);
        stalls = 0;
        for (const auto& s : sim->Device(0).Port().Stalls())
            stalls += s.ticks > 60 * mpsse::kStallFloorMicros ? 1 : 0;
        rssGrowth = static_cast<double>(MaxRssKb() - rssBefore);
        if (*file != '\0')
            std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.counters["clock_rate"] = rate;
    state.counters["model_limit"] = limit;
    state.counters["rate_over_limit"] = rate / limit;
    state.counters["gaps_reported"] = gaps;
    state.counters["stalls_made"] = stalls;
    state.counters["max_rss_growth_kb"] = rssGrowth;
}

// The baseline: the simulated chip alone making a million samples, its commands written and
// its answers taken in 4 KiB pieces, with no capture engine.
void BM_SimChipAlone_MillionSamples(benchmark::State& state)
{
    CVirtualClock clock(1'000'000);
    CScopedClock useClock(clock);
    sim::CChipPort port(true);
    port.SetBitMode(2);
    port.SetTiming(sim::MpsseTiming{.commandFifoBytes = 1 << 30, .hostBufferBytes = 1 << 30});
    std::vector<std::uint8_t> batch;
    for (int k = 0; k < 2048; ++k)
        batch.insert(batch.end(), {0x81, 0x83});
    batch.push_back(0x87);
    std::vector<std::uint8_t> answers(4096);
    for (auto _ : state) {
        std::uint64_t got = 0;
        while (got < 2'000'000) {
            port.Write(batch.data(), batch.size());
            clock.Advance(2100);
            got += port.Take(answers.data(), answers.size());
        }
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_SimChipAlone_MillionSamples)->Unit(benchmark::kMillisecond);

void BM_Capture_MillionSamples(benchmark::State& state) { Capture(state, 1'000'000, ""); }
BENCHMARK(BM_Capture_MillionSamples)->Unit(benchmark::kMillisecond);

void BM_Capture_MillionSamples_Sr(benchmark::State& state) { Capture(state, 1'000'000, "pinvane-bench-capture.sr"); }
BENCHMARK(BM_Capture_MillionSamples_Sr)->Unit(benchmark::kMillisecond);

void BM_Capture_MillionSamples_Vcd(benchmark::State& state) { Capture(state, 1'000'000, "pinvane-bench-capture.vcd"); }
BENCHMARK(BM_Capture_MillionSamples_Vcd)->Unit(benchmark::kMillisecond);

// 30 s of the chip's clock to a .sr, the host busy for 10 ms every second: memory and gaps.
void BM_Capture_ThirtySeconds_StallEverySecond_Sr(benchmark::State& state)
{
    Capture(state, 30'000'000, "pinvane-bench-long.sr", 1'000'000);
}
BENCHMARK(BM_Capture_ThirtySeconds_StallEverySecond_Sr)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

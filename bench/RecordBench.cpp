// What recording costs: one pin cycle on the simulated chip (latency 0) with and without its
// frame going to a VCD file, and the file's size for an hour of the window's 50 ms cycle with
// one output toggling on every cycle and the other fifteen pins still.
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"
#include "record/VcdRecorder.h"
#include "sim/Bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string ScratchFile(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// One cycle as the window runs it: GPIOL0 an output toggling, the loopback reading it on GPIOH0.
void RunCycles(benchmark::State& state, bool record)
{
    CVirtualClock clock;
    CScopedClock useClock(clock);
    const auto sim = sim::Bench().Ft232h("Bench loopback").Loopback().Build();
    CScopedFtDriver useSim(*sim);
    CFtDevice device;
    std::unique_ptr<CVcdRecorder> recorder;
    const std::string path = ScratchFile("pinvane-bench-cycles.vcd");
    try {
        BringUpMpsse(device, "Bench loopback");
        device.SetLatencyTimer(0);
        if (SyncMpsse(device, 2000) != 1) {
            state.SkipWithError("no sync");
            return;
        }
        std::string error;
        if (record && !(recorder = CVcdRecorder::Create(path, "sim", error))) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (recorder)
            recorder->BeginSection("Bench loopback", "B1");
        std::uint8_t level = 0;
        for (auto _ : state) {
            clock.AdvanceMs(50);
            level ^= 1u;
            const PinBytes pins = ExchangePins(device, level, 0x01, 0, 0);
            if (recorder)
                recorder->Record({0x0001, level, static_cast<std::uint16_t>(pins.lowPins | pins.highPins << 8)});
            benchmark::DoNotOptimize(pins);
        }
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> failure(raised);
        state.SkipWithError(failure->GetErrorText().c_str());
    }
    recorder.reset();
    std::filesystem::remove(path);
}

void BM_Cycle_NotRecording(benchmark::State& state) { RunCycles(state, false); }
void BM_Cycle_Recording(benchmark::State& state) { RunCycles(state, true); }

// The file for one hour of 50 ms cycles (72 000 frames) on the virtual clock.
void BM_RecordOneHour_OnePinToggling(benchmark::State& state)
{
    const std::string path = ScratchFile("pinvane-bench-hour.vcd");
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        CVirtualClock clock;
        CScopedClock useClock(clock);
        std::string error;
        auto recorder = CVcdRecorder::Create(path, "sim", error);
        if (!recorder) {
            state.SkipWithError(error.c_str());
            return;
        }
        recorder->BeginSection("Bench loopback", "B1");
        for (std::uint32_t n = 0; n < 72'000; ++n) {
            clock.AdvanceMs(50);
            const auto level = static_cast<std::uint16_t>(n & 1u);
            recorder->Record({0x0001, level, static_cast<std::uint16_t>(level | 0xFE00u)});
        }
        recorder.reset();
        bytes = std::filesystem::file_size(path);
    }
    state.counters["file_bytes_per_hour"] = static_cast<double>(bytes);
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_Cycle_NotRecording);
BENCHMARK(BM_Cycle_Recording);
BENCHMARK(BM_RecordOneHour_OnePinToggling)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The batched exchange beside the four-write one and beside one bare write+read round trip
// (0x81 0x87 out, one byte in) through the same stack, on the simulated chip at latency 16:
// clock time on a virtual clock, the same on every machine. Then pinvane-cli's mon on a square
// wave, on the real clock: edges per second it sustains beside the edges the wave makes.
#include "LoopbackDevice.h"
#include "cli/Cli.h"
#include "mpsse/FastPinExchange.h"
#include "mpsse/MpsseConstants.h"
#include "mpsse/PinExchange.h"
#include "sim/Bench.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

using bench::ClockTime;

void BM_BareRoundTrip_Latency16_VirtualClock(benchmark::State& state)
{
    ClockTime(state, [](CFtDevice& device) {
        const std::uint8_t ask[2] = {mpsse::kReadLowByte, mpsse::kSendImmediate};
        device.Write(ask, sizeof ask);
        std::uint8_t answer = 0;
        benchmark::DoNotOptimize(device.Read(&answer, 1));
    });
}
BENCHMARK(BM_BareRoundTrip_Latency16_VirtualClock);

void BM_ExchangePinsFast_Latency16_VirtualClock(benchmark::State& state)
{
    ClockTime(state, [](CFtDevice& device) { benchmark::DoNotOptimize(ExchangePinsFast(device, 0x5A, 0xFF, 0, 0)); });
}
BENCHMARK(BM_ExchangePinsFast_Latency16_VirtualClock);

void BM_ExchangePins_Latency16_VirtualClock(benchmark::State& state)
{
    ClockTime(state, [](CFtDevice& device) { benchmark::DoNotOptimize(ExchangePins(device, 0x5A, 0xFF, 0, 0)); });
}
BENCHMARK(BM_ExchangePins_Latency16_VirtualClock);

// mon for a fixed number of edges of a 1 ms square wave (2000 edges a second) on the real clock.
void BM_MonSquareWave_RealClock(benchmark::State& state)
{
    const auto edges = static_cast<std::uint64_t>(state.range(0));
    std::uint64_t seen = 0;
    for (auto _ : state) {
        auto chip = sim::Bench().Ft232h("Wave").SquareWave("GPIOL0", 1).Build();
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::RunCli({"mon", "L0", "-n", std::to_string(edges)}, in, out, err, chip.get());
        if (status != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        seen += edges;
    }
    state.counters["edges_per_second"] = benchmark::Counter(static_cast<double>(seen), benchmark::Counter::kIsRate);
    state.counters["wave_edges_per_second"] = 2000;
}
BENCHMARK(BM_MonSquareWave_RealClock)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

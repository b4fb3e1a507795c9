// The pin exchange on the simulated chip: its CPU cost at latency 0 beside the same eight bytes
// sent straight to the chip, and the clock time of one exchange and one sync at latency 16.
#include "LoopbackDevice.h"
#include "mpsse/PinExchange.h"

#include <benchmark/benchmark.h>

namespace {

using bench::ClockTime;
using bench::CLoopbackDevice;

void BM_ExchangePins_Latency0(benchmark::State& state)
{
    CLoopbackDevice bench(0);
    if (!bench.Synced()) {
        state.SkipWithError("no sync");
        return;
    }
    std::uint8_t data = 0;
    for (auto _ : state) {
        const PinBytes pins = ExchangePins(bench.Device(), ++data, 0xFF, 0x00, 0x00);
        benchmark::DoNotOptimize(pins);
    }
}
BENCHMARK(BM_ExchangePins_Latency0);

void BM_RawEightBytes_Latency0(benchmark::State& state)
{
    sim::CChipPort port(true);
    port.Board().Loopback();
    port.SetLatency(0);
    port.SetBitMode(2);
    std::uint8_t frame[8] = {0x80, 0x00, 0xFF, 0x82, 0x00, 0x00, 0x81, 0x83};
    std::uint8_t pins[2];
    for (auto _ : state) {
        ++frame[1];
        port.Write(frame, sizeof frame);
        benchmark::DoNotOptimize(port.Take(pins, sizeof pins));
    }
}
BENCHMARK(BM_RawEightBytes_Latency0);

void BM_ExchangePins_Latency16_VirtualClock(benchmark::State& state)
{
    ClockTime(state, [](CFtDevice& device) { benchmark::DoNotOptimize(ExchangePins(device, 0x5A, 0xFF, 0, 0)); });
}
BENCHMARK(BM_ExchangePins_Latency16_VirtualClock);

void BM_SyncMpsse_Latency16_VirtualClock(benchmark::State& state)
{
    ClockTime(state, [](CFtDevice& device) { benchmark::DoNotOptimize(SyncMpsse(device, 2000)); });
}
BENCHMARK(BM_SyncMpsse_Latency16_VirtualClock);

// The same on the real clock: wall time, a few iterations of about 33 ms each.
void BM_ExchangePins_Latency16_RealClock(benchmark::State& state)
{
    CLoopbackDevice bench(16);
    for (auto _ : state)
        benchmark::DoNotOptimize(ExchangePins(bench.Device(), 0x5A, 0xFF, 0, 0));
}
BENCHMARK(BM_ExchangePins_Latency16_RealClock)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SyncMpsse_Latency16_RealClock(benchmark::State& state)
{
    CLoopbackDevice bench(16);
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncMpsse(bench.Device(), 2000));
}
BENCHMARK(BM_SyncMpsse_Latency16_RealClock)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor under a waiting pin read: one 1 ms sleep of the steady clock. Its CPU time is what
// each empty queue query of the wait costs in wake-ups, whatever the driver.
void BM_SleepOneMillisecond_RealClock(benchmark::State& state)
{
    for (auto _ : state)
        SleepMs(1);
}
BENCHMARK(BM_SleepOneMillisecond_RealClock)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();

// One pin exchange through each kind of port's engine, as pinvane-cli drives it, on the
// simulated chip, beside the 16-pin MPSSE's in the same run: the chip's time for it (a virtual
// clock at the program's latency of 16 ms, the same on every machine: the counter clock_us) and
// the host's CPU for it. With toggling:1 each exchange drives the outputs to new levels; with
// toggling:0 to the same levels again (CBUS then sends no mode request).
#include "PortExchanges.h"
#include "driver/VirtualClock.h"
#include "sim/Bench.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void Exchanges(benchmark::State& state, const bench::PortCase& port)
{
    CVirtualClock clock;
    CScopedClock useClock(clock);
    auto chip = sim::Bench().Chip(port.chip, port.description).Build();
    CScopedFtDriver useDriver(*chip);
    const std::uint64_t micros = bench::RunExchanges(state, port);
    state.counters["clock_us"] = benchmark::Counter(static_cast<double>(micros), benchmark::Counter::kAvgIterations);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const bench::PortCase& port : bench::kPortCases)
        benchmark::RegisterBenchmark((std::string("BM_Exchange_") + port.name + "_SimulatedChip").c_str(), Exchanges, port)
            ->ArgName("toggling")
            ->Arg(1)
            ->Arg(0);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();

#pragma once
// An FT232H in loopback on the simulated chip, brought up and synchronised by the program's own
// operations, and the clock time of an operation on it.
#include "driver/Clock.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/MpsseConstants.h"
#include "mpsse/SyncMpsse.h"
#include "sim/Bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace bench {

class CLoopbackDevice {
public:
    explicit CLoopbackDevice(std::uint8_t latencyMs)
        : m_sim(sim::Bench().Ft232h("Bench loopback").Loopback().Build()), m_use(*m_sim)
    {
        try {
            BringUpMpsse(m_device, "Bench loopback");
            m_device.SetLatencyTimer(latencyMs);
            m_synced = SyncMpsse(m_device, mpsse::kSyncTimeoutMs) == 1;
        } catch (CFtException* raised) {
            const std::unique_ptr<CFtException> failure(raised);
        }
    }
    CFtDevice& Device() { return m_device; }
    bool Synced() const { return m_synced; }

private:
    std::unique_ptr<sim::CSimDriver> m_sim;
    CScopedFtDriver m_use;
    CFtDevice m_device;
    bool m_synced = false;
};

// Clock time of one operation at latency 16 on a virtual clock: what it costs on the chip's
// time line, the same on every machine. Reported as the counter clock_ms.
template <typename Operation>
void ClockTime(benchmark::State& state, Operation&& operation)
{
    CVirtualClock clock;
    CScopedClock use(clock);
    CLoopbackDevice bench(16);
    if (!bench.Synced()) {
        state.SkipWithError("no sync");
        return;
    }
    std::uint64_t micros = 0;
    try {
        for (auto _ : state) {
            const std::uint64_t start = clock.NowMicros();
            operation(bench.Device());
            micros += clock.NowMicros() - start;
        }
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> failure(raised);
        state.SkipWithError(failure->GetErrorText().c_str());
        return;
    }
    state.counters["clock_ms"] = benchmark::Counter(static_cast<double>(micros) / 1000.0, benchmark::Counter::kAvgIterations);
}

}  // namespace bench

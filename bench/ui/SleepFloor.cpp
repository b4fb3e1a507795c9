// The floor under the window's cycle with the seed exchange: the same waits without a window or
// a driver. Every 50 ms, two waits of one latency period (16 ms) made of 1 ms sleeps with a look
// at the clock between them, as the two pin reads wait for the chip's latency timer.
//   PINVANE_BENCH_RUN_S  how many seconds to measure (10 when unset)
// One line goes to stdout, as the window probe prints it: cycle_cpu_ms=...
#include "CpuTime.h"
#include "driver/Clock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint32_t kCycleMs = 50;
constexpr std::uint32_t kLatencyMs = 16;
constexpr int kReadsPerCycle = 2;

}  // namespace

int main()
{
    const char* seconds = std::getenv("PINVANE_BENCH_RUN_S");
    const std::uint32_t runMs = (seconds != nullptr && std::atoi(seconds) > 0 ? std::atoi(seconds) : 10) * 1000u;
    const double start = CpuMs();
    const std::uint32_t begin = GetTickMs();
    for (std::uint32_t tick = begin; GetTickMs() - begin < runMs; tick += kCycleMs) {
        for (int read = 0; read < kReadsPerCycle; ++read) {
            const std::uint32_t asked = GetTickMs();
            while (GetTickMs() - asked < kLatencyMs)
                SleepMs(1);
        }
        const std::uint32_t now = GetTickMs();
        if (now - tick < kCycleMs)
            SleepMs(kCycleMs - (now - tick));
    }
    std::printf("cycle_cpu_ms=%.1f\n", CpuMs() - start);
    return 0;
}

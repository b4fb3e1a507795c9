/*
 * Keeps the process's current clock in one plain pointer, through which the tick and the sleep
 * both go, so installing another clock redirects both at once.
 */
#include "Clock.h"

#include <chrono>
#include <thread>

namespace {

class CSteadyClock final : public IClock {
public:
    std::uint64_t NowMicros() override
    {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMicros(std::uint64_t micros) override { std::this_thread::sleep_for(std::chrono::microseconds(micros)); }
};

CSteadyClock g_steady;
IClock* g_current = &g_steady;

}  // namespace

IClock& Clock() { return *g_current; }

IClock& SteadyClock() { return g_steady; }

IClock* SetClock(IClock* clock)
{
    IClock* previous = g_current;
    g_current = clock != nullptr ? clock : &g_steady;
    // The built-in clock is reported as null, which SetClock takes back as "steady", so a caller
    // can restore whatever it got.
    return previous == &g_steady ? nullptr : previous;
}

// Divided in 64 bits before the cut, so the tick wraps only after 2^32 ms, about 49.7 days.
std::uint32_t GetTickMs() { return static_cast<std::uint32_t>(Clock().NowMicros() / 1000u); }

void SleepMs(std::uint32_t ms) { Clock().SleepMicros(std::uint64_t{ms} * 1000u); }

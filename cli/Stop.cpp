#include "Stop.h"

#include "driver/Clock.h"

#include <algorithm>
#include <csignal>

namespace cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStopSignal(int) { g_stop = 1; }

constexpr std::uint64_t kStepMicros = 10'000;

}  // namespace

void InstallStopHandlers()
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() { return g_stop != 0; }

void RequestStop() { g_stop = 1; }

void ClearStop() { g_stop = 0; }

bool WaitMicros(std::uint64_t micros)
{
    const std::uint64_t end = Clock().NowMicros() + micros;
    for (;;) {
        if (StopRequested())
            return false;
        const std::uint64_t now = Clock().NowMicros();
        if (now >= end)
            return true;
        Clock().SleepMicros(std::min(end - now, kStepMicros));
    }
}

void WaitForStop()
{
    while (!StopRequested())
        Clock().SleepMicros(kStepMicros);
}

}  // namespace cli

/*
 * Keeps one stop flag that waits and input reads check as they go. It holds the signal's number,
 * zero for none, from which the name and exit status follow. Until ClearStop resets it, later
 * waits end at once too.
 */
#include "Stop.h"

#include "ExitStatus.h"
#include "StopPlatform.h"
#include "driver/Clock.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace cli {

namespace {

constexpr std::uint64_t kStepMicros = 10'000;

}  // namespace

volatile std::sig_atomic_t g_stopSignal = 0;

bool StopRequested() { return g_stopSignal != 0; }

void RequestStop(int signal)
{
    // Stored before the wake, so a reader that wakes and checks again finds the stop.
    g_stopSignal = signal;
    WakeReaders();
}

void RequestStop() { RequestStop(15); }

void ClearStop() { g_stopSignal = 0; }

int StopSignal() { return g_stopSignal; }

std::string StopSignalName()
{
    switch (g_stopSignal) {
    case 1:
        return "SIGHUP";
    case 2:
        return "SIGINT";
    case 15:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(g_stopSignal);
    }
}

int StoppedStatus() { return kExitSignalBase + g_stopSignal; }

bool WaitMicros(std::uint64_t micros)
{
    const std::uint64_t start = Clock().NowMicros();
    const std::uint64_t end =
        micros > std::numeric_limits<std::uint64_t>::max() - start ? std::numeric_limits<std::uint64_t>::max() : start + micros;
    for (;;) {
        // Checked before the clock, so a pending stop makes even a wait of 0 return false.
        if (StopRequested())
            return false;
        const std::uint64_t now = Clock().NowMicros();
        if (now >= end)
            return true;
        // A 25 ms wait sleeps about 10, 10 and 5 ms, with a stop check between.
        Clock().SleepMicros(std::min(end - now, kStepMicros));
    }
}

CStoppableInput::int_type CStoppableInput::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    const long got = ReadInput(m_fd, m_buffer, sizeof m_buffer);
    if (got <= 0) {
        // A stop also makes the read return -1, but counts as end of input, not an error.
        if (got < 0 && !StopRequested())
            m_error = errno;
        return traits_type::eof();
    }
    setg(m_buffer, m_buffer, m_buffer + got);
    return traits_type::to_int_type(*gptr());
}

void WaitForStop()
{
    while (!StopRequested())
        Clock().SleepMicros(kStepMicros);
}

}  // namespace cli

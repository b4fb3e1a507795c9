#pragma once
// The one seam to time: the millisecond tick and the sleep that the MPSSE operations use,
// and the time base of the simulated chip. The real clock is a steady clock; tests install
// a virtual one so that waits of seconds run in microseconds and always alike.
#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;

    // Monotonic time in microseconds.
    virtual std::uint64_t NowMicros() = 0;
    // Blocks the caller for the given time (a virtual clock just moves on).
    virtual void SleepMicros(std::uint64_t micros) = 0;
    // The time simulated hardware spends on one call. Real time passes by itself, so the real
    // clock ignores it; a virtual clock moves on by it.
    virtual void Spend(std::uint64_t micros) { (void)micros; }
};

// The current clock. Until one is installed it is the steady clock.
IClock& Clock();

// The steady clock itself, whatever is installed: for hardware that keeps real time on a thread
// of its own while a test moves a virtual clock.
IClock& SteadyClock();

// Installs a clock (not owned; null goes back to the steady clock) and returns the previous one.
IClock* SetClock(IClock* clock);

// The millisecond tick: unsigned 32 bits, wraps to 0 after its largest value.
std::uint32_t GetTickMs();

// Sleeps for the given number of milliseconds on the current clock.
void SleepMs(std::uint32_t ms);

class CScopedClock {
public:
    explicit CScopedClock(IClock& clock) : m_previous(SetClock(&clock)) {}
    ~CScopedClock() { SetClock(m_previous); }
    CScopedClock(const CScopedClock&) = delete;
    CScopedClock& operator=(const CScopedClock&) = delete;

private:
    IClock* m_previous;
};

#pragma once
// A clock that moves only when told to: by a sleep, by the time simulated hardware spends,
// or by the test itself. It can start anywhere, just before the tick wraps for instance.
#include "Clock.h"

class CVirtualClock final : public IClock {
public:
    explicit CVirtualClock(std::uint64_t startMicros = 0) : m_now(startMicros) {}

    // Starts the tick at the given millisecond value.
    static CVirtualClock AtTick(std::uint32_t tickMs) { return CVirtualClock(std::uint64_t{tickMs} * 1000u); }

    std::uint64_t NowMicros() override { return m_now; }
    void SleepMicros(std::uint64_t micros) override
    {
        m_slept += micros;
        Advance(micros);
    }
    void Spend(std::uint64_t micros) override { Advance(micros); }

    void Advance(std::uint64_t micros) { m_now += micros; }
    void AdvanceMs(std::uint32_t ms) { Advance(std::uint64_t{ms} * 1000u); }

    // Microseconds slept so far (not counting Spend or Advance).
    std::uint64_t SleptMicros() const { return m_slept; }

private:
    std::uint64_t m_now;
    std::uint64_t m_slept = 0;
};

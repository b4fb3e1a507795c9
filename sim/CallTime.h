#pragma once
// The clock time of one driver call, read from its clock when first asked for. Reading the
// steady clock costs more than the rest of a call, so a call reads it at most once, and not at
// all when nothing it does depends on the time. Within one call the time stands still.
#include "driver/Clock.h"

#include <cstdint>

namespace sim {

class CCallTime {
public:
    explicit CCallTime(IClock& clock) : m_clock(&clock) {}

    std::uint64_t Now()
    {
        if (!m_known) {
            m_now = m_clock->NowMicros();
            m_known = true;
        }
        return m_now;
    }
    // After a sleep: the next Now reads the clock again.
    void Forget() { m_known = false; }

private:
    IClock* m_clock;
    std::uint64_t m_now = 0;
    bool m_known = false;
};

}  // namespace sim

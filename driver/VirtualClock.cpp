/*
 * Moves the time forward first, so the hook receives the new time.
 */
#include "VirtualClock.h"

void CVirtualClock::Advance(std::uint64_t micros)
{
    m_now += micros;
    if (m_hook)
        m_hook(m_now);
}

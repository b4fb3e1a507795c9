/*
 * Keeps a mark and a last-seen time for each pin, and returns a bit mask of the pins affected, so
 * that the caller redraws only those.
 */
#include "MismatchMarks.h"

#include "mpsse/DriveMismatch.h"

std::uint16_t CMismatchMarks::Update(std::uint16_t direction, std::uint16_t driven, std::uint16_t read, std::uint64_t nowMicros)
{
    const std::uint16_t mismatched = MismatchedOutputs(direction, driven, read);
    std::uint16_t changed = 0;
    for (int pin = 0; pin < kPins; ++pin) {
        PinMark mark = m_mark[pin];
        if ((mismatched >> pin) & 1u) {
            mark = (driven >> pin) & 1u ? PinMark::DrivenHighReadsLow : PinMark::DrivenLowReadsHigh;
            // The hold restarts with each cycle that still differs: last seen at 1,000,000, a mark
            // goes at the first call from 3,000,000 on. The clock must not run backwards, or the
            // unsigned difference wraps and ends the hold early.
            m_lastSeen[pin] = nowMicros;
        } else if (mark != PinMark::None && nowMicros - m_lastSeen[pin] >= kHoldMicros) {
            mark = PinMark::None;
        }
        if (mark != m_mark[pin]) {
            m_mark[pin] = mark;
            changed = static_cast<std::uint16_t>(changed | (1u << pin));
        }
    }
    return changed;
}

std::uint16_t CMismatchMarks::Clear()
{
    std::uint16_t had = 0;
    for (int pin = 0; pin < kPins; ++pin) {
        if (m_mark[pin] != PinMark::None)
            had = static_cast<std::uint16_t>(had | (1u << pin));
        m_mark[pin] = PinMark::None;
    }
    return had;
}

// The hold of a mark, to the microsecond, apart from any window.
#include "ui/MismatchMarks.h"

#include <gtest/gtest.h>

namespace {

TEST(MismatchMarks, AMarkLastsTwoSecondsFromTheLastCycleThatSawTheDifference)
{
    struct Step {
        std::uint64_t at;
        std::uint16_t direction, driven, read;
        PinMark pin0, pin9;
        std::uint16_t changed;
    };
    using enum PinMark;
    // The rows run in order on one object, so each starts from the marks the row before left. Pin
    // 0 last differs at 0 and loses its mark at 2'000'000; pin 9 differs again at 1'000'000 and
    // keeps its mark until 3'000'000. One microsecond before each limit the mark still stands.
    const Step steps[] = {
        {0, 0x0201, 0x0001, 0x0200, DrivenHighReadsLow, DrivenLowReadsHigh, 0x0201},
        {1'000'000, 0x0201, 0x0000, 0x0200, DrivenHighReadsLow, DrivenLowReadsHigh, 0},  // pin 9 seen again
        {1'999'999, 0x0201, 0x0000, 0x0000, DrivenHighReadsLow, DrivenLowReadsHigh, 0},
        {2'000'000, 0x0201, 0x0000, 0x0000, None, DrivenLowReadsHigh, 0x0001},
        {2'999'999, 0x0201, 0x0000, 0x0000, None, DrivenLowReadsHigh, 0},
        {3'000'000, 0x0201, 0x0000, 0x0000, None, None, 0x0200},
        {3'100'000, 0x0001, 0x0000, 0x0001, DrivenLowReadsHigh, None, 0x0001},
        {3'200'000, 0x0001, 0x0001, 0x0000, DrivenHighReadsLow, None, 0x0001},  // the other way round
        {3'300'000, 0x0000, 0x0200, 0x0000, DrivenHighReadsLow, None, 0},       // inputs never
    };
    CMismatchMarks marks;
    for (const Step& s : steps) {
        // Update returns the pins whose mark changed in this call, not the marked ones: 0x0201 is
        // bits 0 and 9.
        EXPECT_EQ(marks.Update(s.direction, s.driven, s.read, s.at), s.changed) << s.at;
        EXPECT_EQ(marks.Mark(0), s.pin0) << s.at;
        EXPECT_EQ(marks.Mark(9), s.pin9) << s.at;
    }
}

}  // namespace

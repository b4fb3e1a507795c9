/*
 * Tests the stepwise pin exchange, which writes both pin groups, then asks for each group and
 * polls until its byte arrives. The recording driver supplies the answers and keeps the calls,
 * while a virtual clock makes the waits countable without real delay. Unlike the batched exchange,
 * 0x83 is sent only once the answer to 0x81 has been read. So a silent device or a failing call
 * leaves a shorter run of bytes on the wire, and the tests use that to see where the exchange
 * stopped.
 */
#include "mpsse/PinExchange.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "tests/support/ChannelFixture.h"
#include "tests/support/FailureOf.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Bytes = std::vector<std::uint8_t>;

using PinExchange = CChannelFixture;

TEST_F(PinExchange, PutsExactlyEightBytesOnTheWireAndReturnsBothGroups)
{
    struct Case {
        std::uint8_t lowData, lowDir, highData, highDir;
    };
    for (const Case c : {Case{0x00, 0x00, 0x00, 0x00}, Case{0xA5, 0x0F, 0x3C, 0xF0}, Case{0xFF, 0x00, 0x01, 0x80}}) {
        // Wire() joins the bytes of all recorded writes, so the record must start empty in each
        // round.
        driver.calls.clear();
        driver.AnswerLikeMpsse(0x12, 0x34);
        const PinBytes pins = ExchangePins(device, c.lowData, c.lowDir, c.highData, c.highDir);
        EXPECT_EQ(pins.lowPins, 0x12);
        EXPECT_EQ(pins.highPins, 0x34);
        // Data bits of input pins go out unchanged; data comes before direction.
        EXPECT_EQ(driver.Wire(), (Bytes{0x80, c.lowData, c.lowDir, 0x82, c.highData, c.highDir, 0x81, 0x83}));
    }
}

TEST_F(PinExchange, TheHighReadGoesOutOnlyAfterTheLowAnswerWasRead)
{
    driver.AnswerLikeMpsse();
    ExchangePins(device, 0, 0, 0, 0);
    const std::vector<std::string> expected = {"FT_Write", "FT_Write", "FT_Write",          "FT_GetQueueStatus",
                                               "FT_Read",  "FT_Write", "FT_GetQueueStatus", "FT_Read"};
    EXPECT_EQ(driver.Functions(), expected);
    EXPECT_EQ(driver.calls[2].bytes, Bytes{0x81});
    EXPECT_EQ(driver.calls[5].bytes, Bytes{0x83});
    EXPECT_EQ(clock.SleptMicros(), 0u);  // the first query comes straight after the write
}

TEST_F(PinExchange, ReadPinsPicksTheGroupByAnyNonZeroValue)
{
    for (const auto& [high, opcode] : {std::pair{0, 0x81}, std::pair{1, 0x83}, std::pair{2, 0x83}, std::pair{-1, 0x83}}) {
        driver.calls.clear();
        // A waiting byte lets the call return at once; without it ReadPins would wait out its
        // limit and raise.
        driver.Queue({0x00});
        ReadPins(device, high);
        EXPECT_EQ(driver.Wire(), Bytes{static_cast<std::uint8_t>(opcode)}) << "high " << high;
    }
}

TEST_F(PinExchange, AByteAlreadyWaitingEndsTheWaitAtOnceAndIsReturnedAsItIs)
{
    driver.Queue({0xC3});
    EXPECT_EQ(ReadPins(device, 0), 0xC3);
    EXPECT_EQ(clock.SleptMicros(), 0u);
}

TEST_F(PinExchange, TheWaitSleepsOneMillisecondBetweenEmptyQueries)
{
    // With free calls only the sleeps move the clock, which makes the counts below exact.
    driver.callCostMicros = 0;
    driver.QueueAt(16'000, {0x77});  // the answer after one latency period
    EXPECT_EQ(ReadPins(device, 1), 0x77);
    EXPECT_EQ(clock.SleptMicros(), 16'000u);
    int queries = 0;
    for (const auto& call : driver.calls)
        queries += call.function == "FT_GetQueueStatus" ? 1 : 0;
    // The queue is asked at 0, 1, 2 and so on up to 16 ms: 16 sleeps, but 17 queries, since the
    // first comes before any sleep.
    EXPECT_EQ(queries, 17);
}

TEST_F(PinExchange, ASilentDeviceEndsTheWaitWithAFailureThatSaysSo)
{
    const std::uint32_t start = GetTickMs();
    const auto failure = FailureTextOf([&] { ExchangePins(device, 0, 0, 0, 0); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "FT_GetQueueStatus (no answer to 0x81 within 1000 ms) : FT_OTHER_ERROR (Sta=18)");
    const std::uint32_t waited = GetTickMs() - start;
    // The wait ends only after more than 1000 ms have gone by; the upper bound leaves some room
    // for the last sleep and the cost of the calls.
    EXPECT_GT(waited, 1000u);
    EXPECT_LT(waited, 1010u);
    EXPECT_EQ(driver.Wire(), (Bytes{0x80, 0, 0, 0x82, 0, 0, 0x81}));  // 0x83 never sent
}

TEST_F(PinExchange, AnAnswerJustInsideTheLimitIsStillTaken)
{
    driver.callCostMicros = 0;
    // One millisecond before the limit, so an answer at 999 ms must still count.
    driver.QueueAt(999'000, {0x0F});
    EXPECT_EQ(ReadPins(device, 0), 0x0F);
}

TEST_F(PinExchange, AFailingStepStopsTheExchangeThere)
{
    struct Case {
        const char* function;
        // Counts calls of that function alone: the third FT_Write is 0x81 and the fourth 0x83.
        int nth;
        Bytes wire;  // what went out before the failure, the failing write included
    };
    const Case cases[] = {
        {"FT_Write", 1, {0x80, 1, 2}},
        {"FT_Write", 2, {0x80, 1, 2, 0x82, 3, 4}},
        {"FT_GetQueueStatus", 1, {0x80, 1, 2, 0x82, 3, 4, 0x81}},
        {"FT_Read", 1, {0x80, 1, 2, 0x82, 3, 4, 0x81}},
        {"FT_Write", 4, {0x80, 1, 2, 0x82, 3, 4, 0x81, 0x83}},
        {"FT_Read", 2, {0x80, 1, 2, 0x82, 3, 4, 0x81, 0x83}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.nth));
        // Each case gets its own driver, as the failure's count and the recorded bytes must start
        // from nothing.
        CRecordingDriver chip;
        const CScopedFtDriver installed(chip);
        chip.AnswerLikeMpsse();
        chip.Fail(c.function, FT_IO_ERROR, c.nth);
        CFtDevice channel;
        const auto failure = FailureTextOf([&] { ExchangePins(channel, 1, 2, 3, 4); });
        ASSERT_TRUE(failure);
        // A failure from the driver carries the bare function name; the text in brackets belongs
        // to the timeout alone.
        EXPECT_EQ(*failure, std::string(c.function) + " : FT_IO_ERROR (Sta=4)");
        EXPECT_EQ(chip.Wire(), c.wire);
    }
}

}  // namespace

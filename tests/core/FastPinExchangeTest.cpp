// The batched exchange against the recording driver: its bytes and calls, and its failures.
#include "mpsse/FastPinExchange.h"
#include "driver/FtDevice.h"
#include "driver/VirtualClock.h"
#include "tests/support/ChannelFixture.h"
#include "tests/support/FailureOf.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

using FastPinExchange = CChannelFixture;

TEST_F(FastPinExchange, OneWriteOfNineBytesAndOneReadOfTwoWithoutPolling)
{
    driver.AnswerLikeMpsse(0x12, 0x34);
    const PinBytes pins = ExchangePinsFast(device, 0xA5, 0x0F, 0x3C, 0xF0);
    EXPECT_EQ(pins.lowPins, 0x12);
    EXPECT_EQ(pins.highPins, 0x34);
    // The exact list matters: an FT_GetQueueStatus here would mean the exchange had gone back to
    // polling.
    EXPECT_EQ(driver.Functions(), (std::vector<std::string>{"FT_Write", "FT_Read"}));
    // Levels and directions go first, then the two reads. The closing 0x87 makes the chip send its
    // answer at once instead of holding it for the latency timer.
    EXPECT_EQ(driver.calls[0].bytes, (Bytes{0x80, 0xA5, 0x0F, 0x82, 0x3C, 0xF0, 0x81, 0x83, 0x87}));
    EXPECT_EQ(driver.calls[1].first, 2u);  // the read asks for exactly the two answer bytes
    EXPECT_EQ(device.GetQueueStatus(), 0u);
    EXPECT_EQ(clock.SleptMicros(), 0u);
}

TEST_F(FastPinExchange, AShortAnswerIsAFailureThatSaysHowMuchCame)
{
    struct Case {
        Bytes answer;
        const char* text;
    };
    const Case cases[] = {
        {{}, "FT_Read (0 of 2 answer bytes to 0x81 0x83 within 200 ms) : FT_OTHER_ERROR (Sta=18)"},
        {{0x55}, "FT_Read (1 of 2 answer bytes to 0x81 0x83 within 200 ms) : FT_OTHER_ERROR (Sta=18)"},
    };
    for (const Case& c : cases) {
        // The answer is queued only when the write arrives, so each round starts without
        // leftovers. The driver reports no error for a short read; the exchange has to compare the
        // count with 2 and raise FT_OTHER_ERROR itself.
        driver.OnWrite([&](const Bytes&) { driver.Queue(c.answer); });
        EXPECT_EQ(FailureTextOf([&] { ExchangePinsFast(device, 0, 0, 0, 0); }), c.text);
    }
}

TEST_F(FastPinExchange, AFailingCallIsRaisedWithItsOwnName)
{
    for (const char* function : {"FT_Write", "FT_Read"}) {
        // A new driver for each round keeps the failure and the recorded calls of one round out of
        // the next. It has to be installed before the channel is used.
        CRecordingDriver chip;
        const CScopedFtDriver installed(chip);
        chip.AnswerLikeMpsse();
        chip.Fail(function, FT_IO_ERROR);
        CFtDevice channel;
        EXPECT_EQ(FailureTextOf([&] { ExchangePinsFast(channel, 1, 2, 3, 4); }),
                  std::string(function) + " : FT_IO_ERROR (Sta=4)");
    }
}

}  // namespace

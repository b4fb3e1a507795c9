// When answer bytes reach the host: latency timer, Send Immediate, a full packet; and what the
// purges and a mute MPSSE do to them.
#include "driver/VirtualClock.h"
#include "sim/ChipPort.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives one chip port in MPSSE mode on a virtual clock that starts at 1'000'000 us, so the due
// time of an answer can be checked to the microsecond. The tests write commands with Send, move
// the clock by hand, then ask Ready how many bytes have arrived or collect them with TakeAll. The
// members stand in the order clock, scope, port, so the port is built and destroyed while the
// virtual clock is in use.
class ChipTiming : public ::testing::Test {
protected:
    ChipTiming() { port.SetBitMode(2); }  // latency 16 ms, as after the bring-up

    void Send(const Bytes& in) { port.Write(in.data(), in.size()); }
    // Takes only what has arrived by now; answers still waiting for the latency timer stay in the
    // chip.
    Bytes TakeAll()
    {
        Bytes out(port.Ready());
        port.Take(out.data(), out.size());
        return out;
    }

    CVirtualClock clock{1'000'000};
    CScopedClock clockScope{clock};
    sim::CChipPort port{true};
};

TEST_F(ChipTiming, AnswerWaitsForTheLatencyTimer)
{
    Send({0x81});
    clock.Advance(15'999);
    EXPECT_EQ(port.Ready(), 0u);
    ASSERT_EQ(port.NextArrival(), 1'016'000u);
    clock.Advance(1);
    EXPECT_EQ(TakeAll(), Bytes{0xFF});
    EXPECT_EQ(port.NextArrival(), std::nullopt);
}

TEST_F(ChipTiming, LaterAnswersGoWithTheFirstPendingOne)
{
    Send({0x81});
    clock.AdvanceMs(10);
    Send({0x83});
    clock.AdvanceMs(6);
    // The second answer, asked for at 10 ms, waited only 6 ms: the period counts from the first
    // pending byte.
    EXPECT_EQ(TakeAll(), (Bytes{0xFF, 0xFF}));
    // A new answer starts a new period.
    Send({0xAA});
    clock.AdvanceMs(15);
    EXPECT_EQ(port.Ready(), 0u);
    clock.AdvanceMs(1);
    EXPECT_EQ(port.Ready(), 2u);
}

TEST_F(ChipTiming, SendImmediateFlushesWhatIsQueued)
{
    Send({0x81});
    clock.AdvanceMs(3);
    Send({0x83, 0x87, 0xAA});
    EXPECT_EQ(TakeAll(), (Bytes{0xFF, 0xFF})) << "the answer after 0x87 waits for its own period";
    clock.AdvanceMs(16);
    EXPECT_EQ(TakeAll(), (Bytes{0xFA, 0xAA}));
}

TEST_F(ChipTiming, FullPacketGoesAtOnce)
{
    // Each 0x81 gives one answer byte, so this is a full packet plus one byte, which has to wait
    // for the timer.
    const Bytes reads(sim::CChipPort::kPacketPayload + 1, 0x81);
    Send(reads);
    EXPECT_EQ(port.Ready(), sim::CChipPort::kPacketPayload);
    clock.AdvanceMs(16);
    EXPECT_EQ(port.Ready(), sim::CChipPort::kPacketPayload + 1);
}

TEST_F(ChipTiming, LatencyZeroAnswersAtOnce)
{
    port.SetLatency(0);
    Send({0x81});
    EXPECT_EQ(port.Ready(), 1u);
}

TEST_F(ChipTiming, StrayBytesArriveInTimeOrderWithAnswers)
{
    port.Arrive({0x11}, 1'020'000);
    port.Arrive({0x22}, 1'005'000);
    Send({0x81});  // due at 1'016'000
    clock.AdvanceMs(30);
    EXPECT_EQ(TakeAll(), (Bytes{0x22, 0xFF, 0x11}));
}

TEST_F(ChipTiming, PurgeReceiveDropsQueuedAndPendingAnswers)
{
    // Latency 0 queues the first answer at once and latency 16 holds the second back, so the purge
    // meets one of each.
    port.SetLatency(0);
    Send({0x81});
    port.SetLatency(16);
    Send({0x83});
    port.PurgeReceive();
    clock.AdvanceMs(20);
    EXPECT_EQ(port.Ready(), 0u);
}

TEST_F(ChipTiming, PurgeTransmitDropsAHalfCommand)
{
    port.SetLatency(0);
    // 0x80 still lacks its direction byte. Had the purge left it waiting, 0xAA would be taken as
    // that byte and get no answer.
    Send({0x80, 0x00});
    port.PurgeTransmit();
    Send({0xAA});
    EXPECT_EQ(TakeAll(), (Bytes{0xFA, 0xAA}));
}

TEST_F(ChipTiming, MuteMpsseObeysButNeverAnswers)
{
    port.SetLatency(0);
    port.SetMute(true);
    Send({0x80, 0x00, 0xFF, 0x81, 0xAA, 0x87});
    clock.AdvanceMs(1000);
    EXPECT_EQ(port.Ready(), 0u);
    port.SetMute(false);
    Send({0x81});
    EXPECT_EQ(TakeAll(), Bytes{0x00}) << "the set command sent while mute took effect";
}

}  // namespace

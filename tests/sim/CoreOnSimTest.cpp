// The program's own MPSSE operations running on the simulated chip, on a virtual clock.
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/FastPinExchange.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"
#include "sim/Bench.h"
#include "sim/Scenario.h"

#include "tests/support/FailureOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

// Runs the program's bring-up, sync and pin exchange code against a simulated driver and checks
// the results, the failure texts and the virtual time they cost. A test picks its devices with
// Use, which builds the driver and puts it in place; Open then brings a device up and syncs it,
// and the exchanges follow on the same device object. Faults that should hit only the exchange are
// set on the simulated device after Open, as otherwise the bring-up would meet them first. Elapsed
// times are compared with multiples of the 16 ms latency period or with a time-out, which tells
// how often the code had to wait.
class CoreOnSim : public ::testing::Test {
protected:
    // May be called again within a test, but the assignment destroys the earlier driver, so the
    // device has to be closed first.
    void Use(sim::Bench& bench)
    {
        sim = bench.Build();
        driverScope.emplace(*sim);
    }
    // Takes a temporary bench. Inside, the named parameter is an lvalue, so the call goes to the
    // overload above and not back to this one.
    void Use(sim::Bench&& bench) { Use(bench); }
    // Bring-up and sync, as the Open button does; the sync's result.
    std::int32_t Open(const char* description, std::int32_t (*sync)(CFtDevice&, std::uint32_t) = SyncMpsse)
    {
        // Stays -1 if the bring-up throws, which keeps that apart from the sync's own results: 1
        // for in step, 0 for no answer.
        std::int32_t synced = -1;
        const auto failure = FailureTextOf([&] {
            BringUpMpsse(device, description);
            synced = sync(device, 2000);
        });
        EXPECT_EQ(failure, std::nullopt);
        return synced;
    }

    // 0xFFFFFF00 is 256 ticks before the 32-bit counter goes back to 0, so a wait that compares
    // ticks has to get across the wrap.
    CVirtualClock clock = CVirtualClock::AtTick(0xFFFFFF00u);  // the tick wraps during the tests
    CScopedClock clockScope{clock};
    std::unique_ptr<sim::CSimDriver> sim;
    std::optional<CScopedFtDriver> driverScope;
    CFtDevice device;  // destroyed first, while the driver still exists
};

TEST_F(CoreOnSim, DefaultScenarioListsTheLoopbackDeviceFirstInSortedOrder)
{
    Use(sim::DefaultScenario());
    FtDeviceInfo entries[16];
    CFtDevice::ListDevices(entries, 16);
    std::vector<std::string> descriptions;
    for (const FtDeviceInfo& entry : entries) {
        // The array has more slots than there are devices; a slot without a device has a negative
        // nIndex.
        if (entry.nIndex >= 0)
            descriptions.emplace_back(entry.szDescription);
    }
    ASSERT_EQ(descriptions.size(), 8u);  // FT232H, FT2232H A/B, FT232R, FT4232H A-D
    for (const std::string& text : descriptions)
        EXPECT_NE(text.find("Sim"), std::string::npos) << text << " does not say it is simulated";
    // Sorted here, so the checks below do not depend on the order in which the devices were
    // listed.
    std::sort(descriptions.begin(), descriptions.end());
    EXPECT_EQ(descriptions.front(), "Sim 1 FT232H loop");
    EXPECT_EQ(descriptions[1], "Sim 2 FT2232H A");
    EXPECT_EQ(descriptions[2], "Sim 2 FT2232H B");

    EXPECT_EQ(Open("Sim 1 FT232H loop"), 1);
    // Only the low group is driven; the high group is all inputs, so 0x69 can reach it through the
    // loopback alone.
    const PinBytes pins = ExchangePins(device, 0x69, 0xFF, 0x00, 0x00);
    EXPECT_EQ(pins.highPins, 0x69);
}

TEST_F(CoreOnSim, SyncTakesTwoLatencyPeriods)
{
    Use(sim::Bench().Ft232h("Chip"));
    const std::uint64_t start = clock.NowMicros();
    ASSERT_EQ(Open("Chip"), 1);
    const std::uint64_t took = clock.NowMicros() - start;
    // Two periods of 16 ms make 32 ms. The 2 ms above that leave room for the driver calls but not
    // for a third period.
    EXPECT_GE(took, 32'000u);
    EXPECT_LT(took, 34'000u);
}

// Send Immediate after each sync byte: the chip sends each answer at once.
TEST_F(CoreOnSim, TheFastSyncIsAnsweredWithoutTheLatencyPeriods)
{
    Use(sim::Bench().Ft232h("Chip"));
    const std::uint64_t start = clock.NowMicros();
    ASSERT_EQ(Open("Chip", SyncMpsseFast), 1);
    EXPECT_LT(clock.NowMicros() - start, 2'000u);
    EXPECT_EQ(device.GetQueueStatus(), 0u);  // nothing left behind for the first exchange
}

TEST_F(CoreOnSim, BothSyncsFailWithoutMpsseAndSkipAStrayByte)
{
    for (const auto sync : {SyncMpsse, SyncMpsseFast}) {
        SCOPED_TRACE(sync == SyncMpsse ? "seed sync" : "fast sync");
        Use(sim::Bench().Ft232r("Serial only"));
        const std::uint64_t start = clock.NowMicros();
        // A missing MPSSE is a result, not a failure: Open also checks that nothing was thrown,
        // the sync uses up its 2000 ms, and the device stays open, so the test has to close it
        // before the next Use.
        EXPECT_EQ(Open("Serial only", sync), 0);
        EXPECT_GT(clock.NowMicros() - start, 2'000'000u);
        EXPECT_TRUE(device.IsOpen());
        device.Close();

        // The stray bytes come 1 ms after the open. They begin with 0xFA like the echo of a bad
        // command, but 0x00 follows instead of the sync byte, so a sync that looked at 0xFA alone
        // would be misled.
        Use(sim::Bench().Ft232h("Noisy").Stray({0xFA, 0x00, 0x42}, 1));
        EXPECT_EQ(Open("Noisy", sync), 1);
        device.Close();
    }
}

TEST_F(CoreOnSim, PinReadTakesOneLatencyPeriod)
{
    Use(sim::Bench().Ft232h("Chip"));
    ASSERT_EQ(Open("Chip"), 1);
    const std::uint64_t start = clock.NowMicros();
    EXPECT_EQ(ReadPins(device, 0), 0xFF);
    const std::uint64_t took = clock.NowMicros() - start;
    // One period of 16 ms and a little for the calls; a read that waited for a second period would
    // take 32 ms.
    EXPECT_GE(took, 16'000u);
    EXPECT_LT(took, 17'500u);
}

struct LoopbackCase {
    std::uint8_t lowData, lowDir, highData, highDir, lowPins, highPins;
    friend void PrintTo(const LoopbackCase& c, std::ostream* os)
    {
        *os << "set " << int(c.lowData) << "/" << int(c.lowDir) << " " << int(c.highData) << "/" << int(c.highDir);
    }
};

class CoreLoopback : public CoreOnSim, public ::testing::WithParamInterface<LoopbackCase> {};

// The loopback joins equal bits of the two groups, so the hold on GPIOH3 shows in both. Driving
// 0x5A on the low group reads 0x5A - 0x08 = 0x52 on either side. In the last case each group
// drives its own half high, and bit 3 alone stays low: 0xF7.
TEST_P(CoreLoopback, ExchangeShowsOutputsOnTheWiredInputs)
{
    Use(sim::Bench().Ft232h("Loop").Loopback().Hold("GPIOH3", sim::Low));
    ASSERT_EQ(Open("Loop"), 1);
    const LoopbackCase& c = GetParam();
    const PinBytes pins = ExchangePins(device, c.lowData, c.lowDir, c.highData, c.highDir);
    EXPECT_EQ(pins.lowPins, c.lowPins);
    EXPECT_EQ(pins.highPins, c.highPins);
    // The batched exchange sees the same board.
    const PinBytes fast = ExchangePinsFast(device, c.lowData, c.lowDir, c.highData, c.highDir);
    EXPECT_EQ(fast.lowPins, c.lowPins);
    EXPECT_EQ(fast.highPins, c.highPins);
}

// GPIOH3 is held low: bit 3 reads low on both sides whatever drives it.
INSTANTIATE_TEST_SUITE_P(Sim, CoreLoopback,
                         ::testing::Values(LoopbackCase{0x00, 0x00, 0x00, 0x00, 0xF7, 0xF7},
                                           LoopbackCase{0xFF, 0xFF, 0x00, 0x00, 0xF7, 0xF7},
                                           LoopbackCase{0x5A, 0xFF, 0xFF, 0x00, 0x52, 0x52},
                                           LoopbackCase{0xFF, 0x00, 0x81, 0xFF, 0x81, 0x81},
                                           LoopbackCase{0x0F, 0x0F, 0xF0, 0xF0, 0xF7, 0xF7}));

// Send Immediate makes the chip answer at once: the batched exchange costs its two driver calls,
// not the latency period, and leaves nothing behind for the next one.
TEST_F(CoreOnSim, TheBatchedExchangeIsAnsweredWithoutTheLatencyPeriod)
{
    Use(sim::Bench().Ft232h("Loop").Loopback());
    ASSERT_EQ(Open("Loop"), 1);
    // The second value is the complement of the first, so an answer left over from the first round
    // would be wrong in every bit.
    for (const std::uint8_t data : {0x5A, 0xA5}) {
        const std::uint64_t start = clock.NowMicros();
        const PinBytes pins = ExchangePinsFast(device, data, 0xFF, 0x00, 0x00);
        EXPECT_LT(clock.NowMicros() - start, 1'000u);
        EXPECT_EQ(pins.lowPins, data);
        EXPECT_EQ(pins.highPins, data);
        EXPECT_EQ(device.GetQueueStatus(), 0u);
    }
}

TEST_F(CoreOnSim, AMuteDeviceFailsTheBatchedExchangeAfterTheReadTimeOut)
{
    Use(sim::Bench().Ft232h("Chip"));
    ASSERT_EQ(Open("Chip"), 1);
    // Muted only now, since the sync in Open needs the answers.
    sim->Device(0).Mute();
    const std::uint64_t start = clock.NowMicros();
    EXPECT_EQ(FailureTextOf([&] { ExchangePinsFast(device, 0, 0, 0, 0); }),
              "FT_Read (0 of 2 answer bytes to 0x81 0x83 within 200 ms) : FT_OTHER_ERROR (Sta=18)");
    const std::uint64_t waited = clock.NowMicros() - start;
    // The wait ends with the read time-out of 200 ms; the upper bound shows that the exchange does
    // not try a second time.
    EXPECT_GE(waited, 200'000u);
    EXPECT_LT(waited, 201'000u);
}

TEST_F(CoreOnSim, MuteDeviceMakesThePinReadGiveUp)
{
    Use(sim::Bench().Ft232h("Chip"));
    ASSERT_EQ(Open("Chip"), 1);
    sim->Device(0).Mute();
    // This read gives up after 1000 ms and names FT_GetQueueStatus, while the batched exchange
    // above names FT_Read and its 200 ms.
    EXPECT_EQ(FailureTextOf([&] { ReadPins(device, 1); }),
              "FT_GetQueueStatus (no answer to 0x83 within 1000 ms) : FT_OTHER_ERROR (Sta=18)");
}

TEST_F(CoreOnSim, FailingWriteStopsTheExchange)
{
    Use(sim::Bench().Ft232h("Chip"));
    ASSERT_EQ(Open("Chip"), 1);
    // Counted from here, the first write passes and the second and all later ones fail.
    sim->Device(0).Fail("FT_Write", FT_IO_ERROR, 2, true);
    EXPECT_EQ(FailureTextOf([&] { ExchangePins(device, 0, 0xFF, 0, 0xFF); }), "FT_Write : FT_IO_ERROR (Sta=4)");
    // The low byte holds the directions of the low group, set by the first write; the high group's
    // 0xFF never reached the chip, so its byte is still 0.
    EXPECT_EQ(sim->Device(0).Port().Processor().Outputs(), 0x00FFu) << "the first frame went through";
}

TEST_F(CoreOnSim, UnplugDuringTheCycleThenClose)
{
    Use(sim::Bench().Ft232h("Chip").Loopback());
    ASSERT_EQ(Open("Chip"), 1);
    sim->Device(0).Unplug();
    EXPECT_EQ(FailureTextOf([&] { ExchangePins(device, 0, 0, 0, 0); }), "FT_Write : FT_IO_ERROR (Sta=4)");
    // Closing works although the device is gone, so the program can let go of its handle after a
    // removal.
    EXPECT_EQ(device.Close(), FT_OK);
    EXPECT_FALSE(device.IsOpen());
}

TEST_F(CoreOnSim, FailingBringUpStepNamesItsCall)
{
    Use(sim::Bench().Ft232h("Chip").Fail("FT_SetBitMode", FT_IO_ERROR));
    EXPECT_EQ(FailureTextOf([&] { BringUpMpsse(device, "Chip"); }), "FT_SetBitMode : FT_IO_ERROR (Sta=4)");
    // A failed bring-up leaves the device open; closing it is up to the caller.
    EXPECT_TRUE(device.IsOpen());
}

}  // namespace

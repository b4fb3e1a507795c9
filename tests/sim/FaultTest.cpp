// Faults: failing calls, a removed device, a mute MPSSE, stray bytes.
#include "driver/VirtualClock.h"
#include "sim/Bench.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Calls the simulated driver's FT functions directly and checks the status that each fault brings
// out, and what still works beside it. The shared bench holds a chip with one interface, Solo, and
// one with two, Dual A and Dual B; Device(0) is Solo and Device(1) is Dual A. Faults are set on a
// device during the test or, where they depend on the time since the open, in a bench of the
// test's own. Open and Query keep the call sequences short, and the virtual clock decides when
// timed faults strike.
class Faults : public ::testing::Test {
protected:
    // Compares the status itself, so a test can also state that an open has to fail; the handle is
    // of use only after FT_OK.
    FT_HANDLE Open(const char* description, FT_STATUS expected = FT_OK)
    {
        FT_HANDLE handle = ClosedHandle();
        EXPECT_EQ(sim->FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), expected) << description;
        return handle;
    }
    std::uint32_t Count()
    {
        std::uint32_t count = 0;
        EXPECT_EQ(sim->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        return count;
    }
    FT_STATUS Query(FT_HANDLE h, std::uint32_t* queued = nullptr)
    {
        std::uint32_t dummy = 0;
        // The driver gets a valid pointer even when the caller wants only the status.
        return sim->FT_GetQueueStatus(h, queued != nullptr ? queued : &dummy);
    }

    CVirtualClock clock;
    CScopedClock clockScope{clock};
    std::unique_ptr<sim::CSimDriver> sim = sim::Bench().Ft232h("Solo").Ft2232h("Dual").Build();
};

struct FailCase {
    // Counts from 1, beginning with the first call after the fault is set. With nth 2 and
    // fromThenOn, the first call passes and all later ones fail; without it, only the call with
    // that number fails.
    std::uint32_t nth;
    bool fromThenOn;
    std::vector<FT_STATUS> statuses;  // of the calls after the fault is set
    friend void PrintTo(const FailCase& c, std::ostream* os) { *os << "call " << c.nth << (c.fromThenOn ? " on" : ""); }
};

class FailOnCall : public Faults, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailOnCall, FailsTheChosenCalls)
{
    const FT_HANDLE h = Open("Solo");
    ASSERT_EQ(Query(h), FT_OK);  // calls before the fault is set do not count
    sim->Device(0).Fail("FT_GetQueueStatus", FT_IO_ERROR, GetParam().nth, GetParam().fromThenOn);
    std::vector<FT_STATUS> seen;
    // The number of expected statuses also sets how many calls are made.
    for (std::size_t i = 0; i < GetParam().statuses.size(); ++i)
        seen.push_back(Query(h));
    EXPECT_EQ(seen, GetParam().statuses);
    EXPECT_EQ(sim->FT_Purge(h, 3), FT_OK) << "other calls are not touched";
}

INSTANTIATE_TEST_SUITE_P(Sim, FailOnCall,
                         ::testing::Values(FailCase{1, false, {FT_IO_ERROR, FT_OK, FT_OK}},
                                           FailCase{3, false, {FT_OK, FT_OK, FT_IO_ERROR, FT_OK}},
                                           FailCase{2, true, {FT_OK, FT_IO_ERROR, FT_IO_ERROR, FT_IO_ERROR}}));

TEST_F(Faults, FailedOpenAndCloseChangeNothing)
{
    sim->Device(1).Fail("FT_OpenEx", FT_DEVICE_NOT_OPENED);
    sim->Device(0).Fail("FT_Close", FT_IO_ERROR);
    Open("Dual A", FT_DEVICE_NOT_OPENED);
    EXPECT_FALSE(sim->Device(1).IsOpen());
    // Without a call number the fault strikes once, so the same open now succeeds, which it could
    // not if the failed one had left the interface taken.
    Open("Dual A");

    const FT_HANDLE h = Open("Solo");
    EXPECT_EQ(sim->FT_Close(h), FT_IO_ERROR);
    EXPECT_EQ(Query(h), FT_OK) << "a failed close keeps the handle";
    EXPECT_EQ(sim->FT_Close(h), FT_OK);
}

TEST_F(Faults, ListingFailsForTheWholeDriver)
{
    // A listing call carries no device handle, so the fault set on one device counts the listing
    // calls of the whole driver. The count query is the first and passes; the query by index is
    // the second and fails, though it asks for something else.
    auto failing = sim::Bench().Ft232h("One").Fail("FT_ListDevices", FT_OTHER_ERROR, 2).Build();
    std::uint32_t count = 0;
    char text[kFtTextFieldSize] = {};
    EXPECT_EQ(failing->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    EXPECT_EQ(failing->FT_ListDevices(nullptr, text, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION), FT_OTHER_ERROR);
}

TEST_F(Faults, UnpluggedDeviceFailsLikeARemovedOne)
{
    const FT_HANDLE h = Open("Solo");
    sim->Device(0).Unplug();

    std::uint8_t byte = 0x81;
    std::uint32_t count = 0;
    EXPECT_EQ(sim->FT_Write(h, &byte, 1, &count), FT_IO_ERROR);
    EXPECT_EQ(sim->FT_Read(h, &byte, 1, &count), FT_IO_ERROR);
    EXPECT_EQ(Query(h), FT_IO_ERROR);
    EXPECT_EQ(sim->FT_SetBitMode(h, 0, 2), FT_IO_ERROR);
    // Solo is one of three interfaces; the two of the other chip stay listed.
    EXPECT_EQ(Count(), 2u);
    Open("Solo", FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(sim->FT_Close(h), FT_OK) << "the handle is released all the same";
    // Until the close the handle was valid and gave FT_IO_ERROR; now the driver no longer knows
    // it.
    EXPECT_EQ(sim->FT_Close(h), FT_INVALID_HANDLE);
}

TEST_F(Faults, UnpluggingOneInterfaceRemovesTheWholeChip)
{
    const FT_HANDLE b = Open("Dual B");
    // The unplug goes to Dual A while the open handle belongs to Dual B: both interfaces sit on
    // one chip and vanish together, so only Solo is counted.
    sim->Device(1).Unplug();
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(Query(b), FT_IO_ERROR);

    sim->Device(1).Replug();
    EXPECT_EQ(Count(), 3u);
    const FT_HANDLE again = Open("Dual B");
    EXPECT_EQ(Query(again), FT_OK);
    EXPECT_EQ(Query(b), FT_IO_ERROR) << "a handle from before the unplug stays dead";
    EXPECT_EQ(sim->FT_Close(b), FT_OK);
    // Closing the dead handle must not close the new one, although both were opened on the same
    // interface.
    EXPECT_EQ(Query(again), FT_OK);
}

TEST_F(Faults, UnplugAfterSomeTimeOpen)
{
    auto timed = sim::Bench().Ft232h("Timed").UnplugAfterMs(100).Build();
    clock.AdvanceMs(500);  // closed time does not count
    FT_HANDLE h = ClosedHandle();
    ASSERT_EQ(timed->FT_OpenEx("Timed", FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    ASSERT_EQ(timed->FT_SetTimeouts(h, 1000, 1000), FT_OK);
    // Half of the 100 ms of open time is used up, so the removal falls into the middle of the read
    // below.
    clock.AdvanceMs(50);
    std::uint8_t byte = 0;
    std::uint32_t read = 0;
    const std::uint64_t start = clock.NowMicros();
    EXPECT_EQ(timed->FT_Read(h, &byte, 1, &read), FT_IO_ERROR) << "the wait notices the removal";
    // The removal is due 50 ms into the read; 2 ms are left for the wait to see it. A read that
    // missed it would go on for its full time-out of 1000 ms.
    EXPECT_LE(clock.NowMicros() - start, 52'000u);
    EXPECT_EQ(timed->FT_Close(h), FT_OK);
}

TEST_F(Faults, MuteAfterSomeTimeOpen)
{
    auto timed = sim::Bench().Ft232h("Timed").MuteAfterMs(100).Build();
    FT_HANDLE h = ClosedHandle();
    ASSERT_EQ(timed->FT_OpenEx("Timed", FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    ASSERT_EQ(timed->FT_SetBitMode(h, 0, 2), FT_OK);
    // With latency 0 the answer is queued as soon as the command is written, so the first check
    // needs no step of the clock.
    ASSERT_EQ(timed->FT_SetLatencyTimer(h, 0), FT_OK);
    const std::uint8_t read = 0x81;
    std::uint32_t count = 0;
    ASSERT_EQ(timed->FT_Write(h, &read, 1, &count), FT_OK);
    ASSERT_EQ(timed->FT_GetQueueStatus(h, &count), FT_OK);
    EXPECT_EQ(count, 1u);

    clock.AdvanceMs(100);
    // The first answer was counted but not read. Without this purge it would still be in the
    // queue, and the 0 below could not show that the chip has gone mute.
    ASSERT_EQ(timed->FT_Purge(h, 3), FT_OK);
    ASSERT_EQ(timed->FT_Write(h, &read, 1, &count), FT_OK);
    clock.AdvanceMs(100);
    ASSERT_EQ(timed->FT_GetQueueStatus(h, &count), FT_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(Faults, StrayBytes)
{
    auto stray = sim::Bench().Ft232h("Noisy").Stray({0x12, 0x34}, 5).Build();
    FT_HANDLE h = ClosedHandle();
    ASSERT_EQ(stray->FT_OpenEx("Noisy", FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    std::uint32_t queued = 0;
    // Done before the 5 ms are over, so there is nothing to drop yet, and the stray bytes arrive
    // afterwards.
    ASSERT_EQ(stray->FT_Purge(h, 3), FT_OK);
    clock.AdvanceMs(5);
    ASSERT_EQ(stray->FT_GetQueueStatus(h, &queued), FT_OK);
    EXPECT_EQ(queued, 2u) << "they come after the purge of the bring-up";

    // Adds a byte by hand behind the two that came by time; one read then returns all three in the
    // order of their arrival.
    stray->Device(0).InjectRx({0x56});
    Bytes got(3);
    std::uint32_t read = 0;
    ASSERT_EQ(stray->FT_Read(h, got.data(), 3, &read), FT_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(got, (Bytes{0x12, 0x34, 0x56}));
}

}  // namespace

// The simulated driver's calls and statuses, as the vendor driver gives them.
#include "driver/VirtualClock.h"
#include "sim/Bench.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Exercises the simulated driver through its FT_ calls: listing, opening by description, serial
// number or location, handle checks, reads with time-outs, purges and reopening. Index puts a
// number into the pointer argument, since the list and open calls take an index or a location
// there by value. The SimDriver fixture builds a bench of three chips on a virtual clock, so waits
// can be measured without real delay. OpenDevice adds an open handle in MPSSE mode with 200 ms
// time-outs. Many outputs start with a marker value, so that a call that must not write can be
// told from one that did.
void* Index(std::uintptr_t i) { return reinterpret_cast<void*>(i); }

// Members are made in the order they are declared: the clock, the scope that installs it, then the
// driver. The driver is thus built under the virtual clock and destroyed before it.
class SimDriver : public ::testing::Test {
protected:
    // The buffer starts as "untouched", so a failed call that leaves it alone can be seen in the
    // result. The status is not checked here; a test that cares passes a pointer for it.
    std::string Listed(std::uintptr_t index, std::uint32_t field, FT_STATUS* status = nullptr)
    {
        char text[kFtTextFieldSize] = "untouched";
        const FT_STATUS s = sim->FT_ListDevices(Index(index), text, FT_LIST_BY_INDEX | field);
        if (status != nullptr)
            *status = s;
        return text;
    }
    std::uint32_t Count()
    {
        // Starts at a value that no bench here has, so a call that returns FT_OK without storing a
        // count is noticed.
        std::uint32_t count = 99;
        EXPECT_EQ(sim->FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        return count;
    }
    // Returns the closed-handle marker if the open fails and leaves its output alone. The status
    // check does not stop the test, so the caller goes on with whatever handle it got.
    FT_HANDLE Open(const char* description, FT_STATUS expected = FT_OK)
    {
        FT_HANDLE handle = ClosedHandle();
        EXPECT_EQ(sim->FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), expected) << description;
        return handle;
    }

    CVirtualClock clock;
    CScopedClock clockScope{clock};
    // Entries in order: 0 is "Solo" S1, 1 and 2 are "Dual A" and "Dual B", and 3 is "Solo" S3. The
    // two chips named "Solo" are deliberate, as opening by description has to choose between them.
    std::unique_ptr<sim::CSimDriver> sim = sim::Bench().Ft232h("Solo", "S1").Ft2232h("Dual", "D2").Ft232h("Solo", "S3").Build();
};

TEST_F(SimDriver, ListsEachInterfaceAsADevice)
{
    ASSERT_EQ(Count(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Solo", "S1"}, {"Dual A", "D2A"}, {"Dual B", "D2B"}, {"Solo", "S3"}};
    for (std::uintptr_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Listed(i, FT_OPEN_BY_DESCRIPTION), expected[i].first);
        EXPECT_EQ(Listed(i, FT_OPEN_BY_SERIAL_NUMBER), expected[i].second);
    }
    FT_STATUS status = FT_OK;
    // Index 4 is one past the last of the four entries: the call reports no device and writes
    // nothing to the buffer.
    EXPECT_EQ(Listed(4, FT_OPEN_BY_DESCRIPTION, &status), "untouched");
    EXPECT_EQ(status, FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(sim->FT_ListDevices(nullptr, nullptr, FT_LIST_NUMBER_ONLY), FT_INVALID_PARAMETER);
}

TEST_F(SimDriver, OpensTheFirstMatchOnly)
{
    const FT_HANDLE first = Open("Solo");
    EXPECT_TRUE(sim->Device(0).IsOpen());
    EXPECT_FALSE(sim->Device(3).IsOpen());

    FT_HANDLE untouched = ClosedHandle();
    // The first "Solo" is already open, and the call fails although the second is free: the search
    // ends at the first match and does not go on to an entry that could be opened.
    EXPECT_EQ(sim->FT_OpenEx("Solo", FT_OPEN_BY_DESCRIPTION, &untouched), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(sim->FT_OpenEx("Nobody", FT_OPEN_BY_DESCRIPTION, &untouched), FT_DEVICE_NOT_FOUND);
    // The match is on the full description. "Dual" alone belongs to the chip, but its entries are
    // listed as "Dual A" and "Dual B".
    EXPECT_EQ(sim->FT_OpenEx("Dual", FT_OPEN_BY_DESCRIPTION, &untouched), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(untouched, ClosedHandle()) << "a failed open leaves the handle alone";

    // The serial number reaches the second "Solo", which its description cannot.
    EXPECT_EQ(sim->FT_OpenEx("S3", FT_OPEN_BY_SERIAL_NUMBER, &untouched), FT_OK);
    EXPECT_TRUE(sim->Device(3).IsOpen());

    ASSERT_EQ(sim->FT_Close(first), FT_OK);
    const FT_HANDLE again = Open("Solo");
    EXPECT_NE(again, first) << "a handle is never given twice";
}

// Uses its own bench, where two chips share both description and serial number, so the location is
// the only way to address the second.
TEST(SimDriverLocations, EachEntryHasALocationThatOpensExactlyIt)
{
    CVirtualClock clock;
    CScopedClock clockScope{clock};
    // Twins: nothing in their texts tells them apart.
    auto sim = sim::Bench().Ft232h("Twin", "SAME").Ft232h("Twin", "SAME").Build();
    std::uint32_t locations[2] = {};
    for (std::uintptr_t i = 0; i < 2; ++i)
        ASSERT_EQ(sim->FT_ListDevices(Index(i), &locations[i], FT_LIST_BY_INDEX | FT_OPEN_BY_LOCATION), FT_OK);
    // Zero has to stay free, because location 0 is expected to open nothing further down.
    EXPECT_NE(locations[0], 0u);
    EXPECT_NE(locations[0], locations[1]);

    FT_HANDLE second = ClosedHandle();
    // The location number itself is passed as the pointer, as an index is; a pointer to the number
    // would be wrong here.
    ASSERT_EQ(sim->FT_OpenEx(Index(locations[1]), FT_OPEN_BY_LOCATION, &second), FT_OK);
    EXPECT_FALSE(sim->Device(0).IsOpen());
    EXPECT_TRUE(sim->Device(1).IsOpen());
    FT_HANDLE untouched = ClosedHandle();
    EXPECT_EQ(sim->FT_OpenEx(Index(locations[1]), FT_OPEN_BY_LOCATION, &untouched), FT_DEVICE_NOT_OPENED);

    // The place stays the device's while it is away, and opens nothing meanwhile.
    sim->Device(0).Unplug();
    EXPECT_EQ(sim->FT_OpenEx(Index(locations[0]), FT_OPEN_BY_LOCATION, &untouched), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(sim->FT_OpenEx(Index(0), FT_OPEN_BY_LOCATION, &untouched), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(untouched, ClosedHandle());
    sim->Device(0).Replug();
    std::uint32_t again = 0;
    ASSERT_EQ(sim->FT_ListDevices(Index(0), &again, FT_LIST_BY_INDEX | FT_OPEN_BY_LOCATION), FT_OK);
    EXPECT_EQ(again, locations[0]);
}

// Tries each handle-taking call with three handles: one that was valid until it was closed, the
// closed marker and null. The other arguments are acceptable ones, so the handle is the reason for
// the refusal.
TEST_F(SimDriver, ClosedOrUnknownHandlesAreInvalid)
{
    const FT_HANDLE closed = Open("Dual B");
    ASSERT_EQ(sim->FT_Close(closed), FT_OK);
    std::uint8_t byte = 0;
    std::uint32_t count = 0;
    const std::vector<std::pair<const char*, std::function<FT_STATUS(FT_HANDLE)>>> calls = {
        {"FT_Close", [&](FT_HANDLE h) { return sim->FT_Close(h); }},
        {"FT_ResetDevice", [&](FT_HANDLE h) { return sim->FT_ResetDevice(h); }},
        {"FT_SetLatencyTimer", [&](FT_HANDLE h) { return sim->FT_SetLatencyTimer(h, 16); }},
        {"FT_SetBitMode", [&](FT_HANDLE h) { return sim->FT_SetBitMode(h, 0, 2); }},
        {"FT_Purge", [&](FT_HANDLE h) { return sim->FT_Purge(h, 3); }},
        {"FT_SetTimeouts", [&](FT_HANDLE h) { return sim->FT_SetTimeouts(h, 200, 200); }},
        {"FT_Write", [&](FT_HANDLE h) { return sim->FT_Write(h, &byte, 1, &count); }},
        {"FT_Read", [&](FT_HANDLE h) { return sim->FT_Read(h, &byte, 1, &count); }},
        {"FT_GetQueueStatus", [&](FT_HANDLE h) { return sim->FT_GetQueueStatus(h, &count); }},
    };
    for (const auto& [name, call] : calls) {
        for (FT_HANDLE handle : {closed, ClosedHandle(), FT_HANDLE{nullptr}})
            EXPECT_EQ(call(handle), FT_INVALID_HANDLE) << name << " on " << handle;
    }
}

TEST_F(SimDriver, RejectsWhatItCannotDo)
{
    const FT_HANDLE h = Open("Solo");
    EXPECT_EQ(sim->FT_SetBitMode(h, 0xFF, 0x40), FT_NOT_SUPPORTED);  // synchronous FIFO
    EXPECT_EQ(sim->FT_SetBitMode(h, 0xFF, 0x20), FT_OK);            // an FT232H has CBUS bit-bang
    // The purge mask knows bit 1 for receive and bit 2 for transmit, so 4 selects neither buffer
    // and is refused instead of being ignored.
    EXPECT_EQ(sim->FT_Purge(h, 4), FT_INVALID_PARAMETER);
    EXPECT_EQ(sim->FT_Write(h, nullptr, 1, nullptr), FT_INVALID_PARAMETER);
    FT_HANDLE other = ClosedHandle();
    // 8 is none of the ways to open, which are 1, 2 and 4 for serial number, description and
    // location. The serial number itself exists, so it is the flag that is refused.
    EXPECT_EQ(sim->FT_OpenEx("S3", 8, &other), FT_INVALID_PARAMETER);
    EXPECT_EQ(sim->FT_OpenEx("S3", FT_OPEN_BY_SERIAL_NUMBER, nullptr), FT_INVALID_PARAMETER);
    EXPECT_EQ(sim->FT_ListDevices(Index(0), nullptr, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION), FT_INVALID_PARAMETER);
}

// The handle member is initialized before the constructor's body runs, and the base fixture with
// its driver before that, so the body can already set up an open device.
class OpenDevice : public SimDriver {
protected:
    OpenDevice()
    {
        EXPECT_EQ(sim->FT_SetBitMode(h, 0, 2), FT_OK);
        EXPECT_EQ(sim->FT_SetTimeouts(h, 200, 200), FT_OK);
    }
    // A failed ASSERT leaves this helper only, not the test that called it; the failure is still
    // recorded.
    void Write(const Bytes& bytes)
    {
        std::uint32_t written = 0;
        ASSERT_EQ(sim->FT_Write(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written), FT_OK);
        EXPECT_EQ(written, bytes.size());
    }
    FT_HANDLE h = Open("Solo");
};

TEST_F(OpenDevice, ReadWaitsForTheAnswerThenReturns)
{
    // 0x81 asks for the low pins, a one-byte answer. Such a short answer waits in the chip until
    // the latency timer sends it, about 16 ms with the timer as it is after opening.
    Write({0x81});
    const std::uint64_t start = clock.NowMicros();
    std::uint8_t byte = 0;
    std::uint32_t read = 0;
    ASSERT_EQ(sim->FT_Read(h, &byte, 1, &read), FT_OK);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(byte, 0xFF);
    // Taken from the virtual clock, so the bounds hold on a slow machine too. The lower one shows
    // that the read did wait; the upper one is far below the 200 ms time-out.
    const std::uint64_t waited = clock.NowMicros() - start;
    EXPECT_GE(waited, 15'000u);
    EXPECT_LE(waited, 16'100u) << "returns when the latency timer sends, not at the time-out";
}

// One answer byte is on its way but four are asked for. The read waits out the full 200 ms,
// 200,000 on this clock, and then returns FT_OK with a count of 1, so callers must look at the
// count and not just at the status.
TEST_F(OpenDevice, ReadTimeOutReturnsFewerBytesWithOk)
{
    Write({0x81});
    std::uint8_t bytes[4] = {};
    std::uint32_t read = 0;
    const std::uint64_t start = clock.NowMicros();
    ASSERT_EQ(sim->FT_Read(h, bytes, 4, &read), FT_OK);
    EXPECT_EQ(read, 1u);
    EXPECT_GE(clock.NowMicros() - start, 200'000u);
    EXPECT_LE(clock.NowMicros() - start, 201'000u);

    ASSERT_EQ(sim->FT_SetTimeouts(h, 0, 0), FT_OK);
    const std::uint64_t zero = clock.NowMicros();
    ASSERT_EQ(sim->FT_Read(h, bytes, 4, &read), FT_OK);
    EXPECT_EQ(read, 0u);
    EXPECT_LT(clock.NowMicros() - zero, 1000u) << "time-out 0 returns at once";
}

// The answer is still held back by the latency timer, so the queue is empty. The call must report
// that at once: the clock may move by the small cost of a call, but nothing may sleep.
TEST_F(OpenDevice, QueueStatusNeverWaits)
{
    Write({0x81});
    std::uint32_t queued = 99;
    const std::uint64_t start = clock.NowMicros();
    ASSERT_EQ(sim->FT_GetQueueStatus(h, &queued), FT_OK);
    EXPECT_EQ(queued, 0u);
    EXPECT_LT(clock.NowMicros() - start, 1000u);
    EXPECT_EQ(clock.SleptMicros(), 0u);
}

TEST_F(OpenDevice, PurgeMasksEmptyTheirOwnBuffer)
{
    // With latency 0 answers are queued at once, so the counts below depend on the commands and
    // purges alone.
    ASSERT_EQ(sim->FT_SetLatencyTimer(h, 0), FT_OK);
    std::uint32_t queued = 0;
    const auto queue = [&] {
        EXPECT_EQ(sim->FT_GetQueueStatus(h, &queued), FT_OK);
        return queued;
    };

    // 0x81 queues one byte. 0x80 needs a value and a direction, and gets only the value.
    Write({0x81, 0x80, 0x00});  // one answer queued, a set command half sent
    ASSERT_EQ(sim->FT_Purge(h, FT_PURGE_TX), FT_OK);
    EXPECT_EQ(queue(), 1u) << "a transmit purge keeps what was received";
    // 0xAA is no command, so the chip answers 0xFA and the byte itself: 1 + 2 = 3. Had the half
    // command survived the purge, 0xAA would have become its direction byte and the count would
    // still be 1.
    Write({0xAA});
    EXPECT_EQ(queue(), 3u) << "and the half command is gone, so 0xAA is a command";
    ASSERT_EQ(sim->FT_Purge(h, FT_PURGE_RX), FT_OK);
    EXPECT_EQ(queue(), 0u);

    // The same state again, with one answer and a half command, now for a purge of both buffers at
    // once. After it the bad command's two bytes are all there is.
    Write({0x81, 0x82, 0x00});
    ASSERT_EQ(sim->FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
    Write({0xAB});
    EXPECT_EQ(queue(), 2u);
}

TEST_F(OpenDevice, ReopeningRestartsTheInterface)
{
    // Makes all eight low pins outputs, so there is something for the reopening to clear.
    Write({0x80, 0x00, 0xFF});
    ASSERT_EQ(sim->FT_Close(h), FT_OK);
    // Replaces the fixture's handle, as the old one is invalid after the close. The constructor's
    // setup is not repeated, so the port is seen as a fresh open leaves it: out of MPSSE mode and
    // with no outputs.
    h = Open("Solo");
    EXPECT_FALSE(sim->Device(0).Port().InMpsse());
    EXPECT_EQ(sim->Device(0).Port().Processor().Outputs(), 0u);
}

}  // namespace

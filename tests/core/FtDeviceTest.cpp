/*
 * Checks that the device channel hands its handle and arguments to the driver unchanged and turns
 * a failing status into a raised failure. A recording driver stands in for the real one: a test
 * arms a failure or queues bytes, calls the channel, then compares the recorded calls. The open
 * state rests on the handle alone, which differs from ClosedHandle() once an open succeeds.
 * Closing is the exception to raising: it returns the status, and a refused close leaves the
 * handle in place.
 */
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "tests/support/FailureOf.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

class DeviceChannel : public ::testing::Test {
protected:
    // Declared before the scope that installs it, so it is built first and destroyed last.
    CRecordingDriver driver;
    CScopedFtDriver scope{driver};
};

TEST_F(DeviceChannel, NewChannelIsClosedAndDestroyingItCallsNothing)
{
    {
        // The inner block ends the channel's life before the calls are checked, so a close made by
        // the destructor would be seen.
        const CFtDevice device;
        EXPECT_FALSE(device.IsOpen());
        EXPECT_EQ(device.m_handle, ClosedHandle());
    }
    EXPECT_TRUE(driver.calls.empty());
}

TEST_F(DeviceChannel, OpenStoresTheDriversHandleAndZeroCountsAsOpen)
{
    // A null handle is a valid one here, so the open test must compare with ClosedHandle() and not
    // with null.
    driver.handleToGive = nullptr;
    CFtDevice device;
    EXPECT_EQ(device.OpenEx("Sim A", FT_OPEN_BY_DESCRIPTION), FT_OK);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.m_handle, nullptr);
    const RecordedCall expected{"FT_OpenEx", nullptr, {'S', 'i', 'm', ' ', 'A'}, FT_OPEN_BY_DESCRIPTION, 0};
    EXPECT_EQ(driver.calls.at(0), expected);
}

TEST_F(DeviceChannel, FailedOpenRaisesAndStaysClosed)
{
    driver.Fail("FT_OpenEx", FT_DEVICE_NOT_FOUND);
    CFtDevice device;
    const auto raised = FailureOf([&] { device.OpenEx("nobody", FT_OPEN_BY_DESCRIPTION); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->status, FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(raised->function, "FT_OpenEx");
    EXPECT_FALSE(device.IsOpen());
}

TEST_F(DeviceChannel, CloseOnAClosedChannelAsksTheDriverWithMinusOneAndNeverRaises)
{
    driver.Fail("FT_Close", FT_INVALID_HANDLE);
    CFtDevice device;
    // The status comes back as the return value; a raise would escape and fail the test.
    EXPECT_EQ(device.Close(), FT_INVALID_HANDLE);
    EXPECT_FALSE(device.IsOpen());
    ASSERT_EQ(driver.calls.size(), 1u);
    EXPECT_EQ(driver.calls[0].handle, ClosedHandle());
}

TEST_F(DeviceChannel, RefusedCloseKeepsTheChannelOpenAndTheNextCloseTriesAgain)
{
    CFtDevice device;
    device.OpenEx("Sim A", FT_OPEN_BY_DESCRIPTION);
    // Armed after the open. The failure hits one call only, which is why the second Close below
    // succeeds.
    driver.Fail("FT_Close", FT_IO_ERROR);

    EXPECT_EQ(device.Close(), FT_IO_ERROR);
    // Had the refused close dropped the handle, the next Close would have nothing valid to pass to
    // the driver.
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.Close(), FT_OK);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(driver.Functions(), (std::vector<std::string>{"FT_OpenEx", "FT_Close", "FT_Close"}));
}

TEST_F(DeviceChannel, DestroyingAnOpenChannelClosesItAndSwallowsARefusal)
{
    {
        CFtDevice device;
        device.OpenEx("Sim A", FT_OPEN_BY_DESCRIPTION);
        driver.Fail("FT_Close", FT_IO_ERROR);
    }
    // Open and one close: the destructor tries once, does not repeat a refused close, and lets
    // nothing escape.
    ASSERT_EQ(driver.calls.size(), 2u);
    EXPECT_EQ(driver.calls[1].function, "FT_Close");
    EXPECT_EQ(driver.calls[1].handle, driver.handleToGive);
}

TEST_F(DeviceChannel, OperationsPassTheHandleAndTheirArguments)
{
    CFtDevice device;
    device.OpenEx("Sim A", FT_OPEN_BY_DESCRIPTION);
    const FT_HANDLE h = driver.handleToGive;
    device.ResetDevice();
    device.SetLatencyTimer(16);
    device.SetBitMode(0x0F, 2);
    device.Purge(3);
    device.SetTimeouts(200, 300);
    const std::vector<RecordedCall> expected = {
        {"FT_ResetDevice", h, {}, 0, 0}, {"FT_SetLatencyTimer", h, {}, 16, 0}, {"FT_SetBitMode", h, {}, 0x0F, 2},
        {"FT_Purge", h, {}, 3, 0},       {"FT_SetTimeouts", h, {}, 200, 300},
    };
    // Skips the FT_OpenEx record. Numeric arguments are recorded in order as the first and second
    // value, with 0 where a call has fewer.
    EXPECT_EQ(std::vector<RecordedCall>(driver.calls.begin() + 1, driver.calls.end()), expected);
}

TEST_F(DeviceChannel, WriteReturnsTheDriversCountWhileWriteByteReturnsTheStatus)
{
    CFtDevice device;
    // The driver claims to have taken 2 of the 3 bytes. The caller of Write has to compare the
    // count itself, as nothing is raised.
    driver.shortWrite = 2;
    const std::uint8_t frame[3] = {0x80, 0x01, 0x02};
    EXPECT_EQ(device.Write(frame, 3), 2u);  // a short write is no failure
    EXPECT_EQ(device.WriteByte(0xAA), FT_OK);
    // The record holds the bytes that were offered, so all three appear in spite of the short
    // count.
    EXPECT_EQ(driver.Wire(), (std::vector<std::uint8_t>{0x80, 0x01, 0x02, 0xAA}));
}

TEST_F(DeviceChannel, ReadByteAndQueueStatusReturnWhatTheDriverDelivers)
{
    CFtDevice device;
    driver.Queue({0x5A, 0x33});
    EXPECT_EQ(device.GetQueueStatus(), 2u);
    EXPECT_EQ(device.ReadByte(), 0x5A);
    // 0x33 is still queued, but the read now succeeds with no byte. The result 0 looks the same as
    // a real zero byte, so a caller who must tell them apart has to ask for the queue status
    // first.
    driver.readDeliversNothing = true;
    EXPECT_EQ(device.ReadByte(), 0);  // success without a byte reads as 0
}

TEST_F(DeviceChannel, OutValuesReachTheDriverAsZero)
{
    CFtDevice device;
    driver.readDeliversNothing = true;
    const std::uint8_t frame[3] = {0x80, 0xFF, 0xFF};
    for (int round = 0; round < 3; ++round) {  // stack slots reused with non-zero leftovers
        device.Write(frame, 3);
        device.WriteByte(0xFF);
        device.ReadByte();
        device.GetQueueStatus();
    }
    FtDeviceInfo table[2];
    CFtDevice::ListDevices(table, 2);
    // Counts the out parameters that reached the driver with something other than zero. The
    // channel must clear its locals before each call, or an untouched one would return stack
    // leftovers as a count or a byte.
    EXPECT_EQ(driver.dirtyOutValues, 0);
}

// One row of the table below. The two names can differ: WriteByte must report FT_Write, and
// ReadByte must report FT_Read.
struct FailingOperation {
    const char* name;
    const char* driverFunction;
    std::function<void(CFtDevice&)> run;
};

TEST_F(DeviceChannel, EveryRaisingOperationNamesItsDriverCallAndLeavesTheChannelAsItWas)
{
    const std::uint8_t byte = 0x81;
    const std::vector<FailingOperation> operations = {
        {"ResetDevice", "FT_ResetDevice", [](CFtDevice& d) { d.ResetDevice(); }},
        {"Purge", "FT_Purge", [](CFtDevice& d) { d.Purge(3); }},
        {"SetTimeouts", "FT_SetTimeouts", [](CFtDevice& d) { d.SetTimeouts(200, 200); }},
        {"SetLatencyTimer", "FT_SetLatencyTimer", [](CFtDevice& d) { d.SetLatencyTimer(16); }},
        {"SetBitMode", "FT_SetBitMode", [](CFtDevice& d) { d.SetBitMode(0, 2); }},
        {"Write", "FT_Write", [&](CFtDevice& d) { d.Write(&byte, 1); }},
        {"WriteByte", "FT_Write", [](CFtDevice& d) { d.WriteByte(0xAA); }},
        {"ReadByte", "FT_Read", [](CFtDevice& d) { d.ReadByte(); }},
        {"GetQueueStatus", "FT_GetQueueStatus", [](CFtDevice& d) { d.GetQueueStatus(); }},
    };
    for (const auto& op : operations) {
        SCOPED_TRACE(op.name);
        CFtDevice device;
        device.OpenEx("Sim A", FT_OPEN_BY_DESCRIPTION);
        // Armed after the open, so the failure meets the operation under test and the channel is
        // known to be open beforehand.
        driver.Fail(op.driverFunction, FT_IO_ERROR);
        const auto raised = FailureOf([&] { op.run(device); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->status, FT_IO_ERROR);
        EXPECT_EQ(raised->function, op.driverFunction);
        EXPECT_TRUE(device.IsOpen());
    }
}

TEST_F(DeviceChannel, OperationsOnAClosedChannelHandTheClosedHandleOnAndRaiseTheDriversAnswer)
{
    CFtDevice device;
    // The channel makes no check of its own before calling. The recording driver accepts a closed
    // handle, as the write test above shows, so the refusal has to be armed.
    driver.Fail("FT_ResetDevice", FT_INVALID_HANDLE);
    const auto raised = FailureOf([&] { device.ResetDevice(); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->status, FT_INVALID_HANDLE);
    EXPECT_EQ(driver.calls.at(0).handle, ClosedHandle());
}

}  // namespace

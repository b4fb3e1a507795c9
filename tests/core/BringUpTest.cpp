/*
 * Runs BringUpMpsse against a recording driver and judges it by the calls that driver logs. One
 * test compares the full sequence, arguments included, for a successful bring-up. The other fails
 * one call of that sequence at a time and checks which failure comes out, how many calls were made
 * and whether the device is still open.
 */
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "mpsse/BringUpMpsse.h"
#include "tests/support/FailureOf.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class BringUp : public ::testing::Test {
protected:
    CRecordingDriver driver;
    // Destruction runs in reverse order of declaration: the device goes first, then the scope, and
    // the driver both depend on goes last.
    CScopedFtDriver scope{driver};
    CFtDevice device;
};

TEST_F(BringUp, OpensByDescriptionAndConfiguresInOrder)
{
    BringUpMpsse(device, "Sim FT232H");
    const FT_HANDLE h = driver.handleToGive;
    const std::vector<RecordedCall> expected = {
        {"FT_OpenEx", nullptr, {'S', 'i', 'm', ' ', 'F', 'T', '2', '3', '2', 'H'}, 2, 0},
        {"FT_ResetDevice", h, {}, 0, 0},
        {"FT_SetLatencyTimer", h, {}, 16, 0},
        {"FT_SetBitMode", h, {}, 0, 0},
        {"FT_SetBitMode", h, {}, 0, 2},
        {"FT_Purge", h, {}, 3, 0},
        {"FT_SetTimeouts", h, {}, 200, 200},
    };
    EXPECT_EQ(driver.calls, expected);
    EXPECT_TRUE(device.IsOpen());
}

TEST_F(BringUp, AFailingStepStopsTheBringUpAndUndoesNothing)
{
    struct Case {
        const char* function;
        int nth;
        std::size_t callsMade;  // the failing call included
    };
    // FT_SetBitMode occurs twice in the sequence, so the name alone does not pick a step: its
    // second call is the fifth overall, hence {2, 5}.
    const Case cases[] = {{"FT_OpenEx", 1, 1},     {"FT_ResetDevice", 1, 2}, {"FT_SetLatencyTimer", 1, 3},
                          {"FT_SetBitMode", 1, 4}, {"FT_SetBitMode", 2, 5},  {"FT_Purge", 1, 6},
                          {"FT_SetTimeouts", 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.nth));
        CRecordingDriver failing;
        const CScopedFtDriver installed(failing);
        failing.Fail(c.function, FT_IO_ERROR, c.nth);
        CFtDevice channel;
        const auto failure = FailureOf([&] { BringUpMpsse(channel, "Sim FT232H"); });
        ASSERT_TRUE(failure) << "BringUpMpsse returned";
        EXPECT_EQ(failure->function, c.function);
        EXPECT_EQ(failure->status, FT_IO_ERROR);
        // An exact count also rules out clean-up calls after the failure, such as a close.
        EXPECT_EQ(failing.calls.size(), c.callsMade);
        EXPECT_EQ(channel.IsOpen(), std::string(c.function) != "FT_OpenEx");
    }
}

}  // namespace

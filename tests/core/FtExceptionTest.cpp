/*
 * Pins down how a driver status becomes a failure and how that failure is worded and shown.
 * CheckStatus either returns the status or raises a heap-allocated CFtException holding status and
 * function name. GetErrorText joins that name, the status name and the number, and ReportError
 * passes the same text to the message box. The box is replaced by a capturing one, so no window
 * opens.
 */
#include "driver/FtException.h"
#include "tests/support/CapturingMessageBox.h"
#include "tests/support/FailureOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct TextCase {
    FT_STATUS status;
    const char* function;
    const char* text;
};

class FailureText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FailureText, NamesTheCallAndTheStatus)
{
    const CFtException failure(GetParam().status, GetParam().function);
    EXPECT_EQ(failure.GetErrorText(), GetParam().text);
}

// 18 is the last status with a name and 19 the first without. The number is printed as signed, so
// 0xFFFFFFFF reads -1, and a null function name gives an empty one before the colon.
INSTANTIATE_TEST_SUITE_P(Statuses, FailureText,
                         ::testing::Values(TextCase{2, "FT_OpenEx", "FT_OpenEx : FT_DEVICE_NOT_FOUND (Sta=2)"},
                                           TextCase{4, "FT_Read", "FT_Read : FT_IO_ERROR (Sta=4)"},
                                           TextCase{18, "FT_Purge", "FT_Purge : FT_OTHER_ERROR (Sta=18)"},
                                           TextCase{19, "FT_Write", "FT_Write : undefined FT_STATUS value. (Sta=19)"},
                                           TextCase{0xFFFFFFFFu, "FT_Close", "FT_Close : undefined FT_STATUS value. (Sta=-1)"},
                                           TextCase{1, nullptr, " : FT_INVALID_HANDLE (Sta=1)"}),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             // Test names must be unique and free of blanks or punctuation, for
                             // example Status18FT_Purge. The null check is needed because a null
                             // pointer must not be appended to a std::string.
                             return "Status" + std::to_string(info.param.status) +
                                    (info.param.function != nullptr ? info.param.function : "Null");
                         });

TEST(StatusName, CoversTheWholeTable)
{
    EXPECT_STREQ(CFtException::StatusName(0), "FT_OK");
    EXPECT_STREQ(CFtException::StatusName(3), "FT_DEVICE_NOT_OPENED");
    EXPECT_STREQ(CFtException::StatusName(8), "FT_DEVICE_NOT_OPENED_FOR_ERASE");
    EXPECT_STREQ(CFtException::StatusName(16), "FT_INVALID_ARGS");
    EXPECT_STREQ(CFtException::StatusName(17), "FT_NOT_SUPPORTED");
    EXPECT_STREQ(CFtException::StatusName(18), "FT_OTHER_ERROR");
    // One past the end of the table: an unknown status gets this fixed text and never an index
    // beyond the names.
    EXPECT_STREQ(CFtException::StatusName(19), "undefined FT_STATUS value.");
}

TEST(CheckStatus, ReturnsWithoutRaisingUnlessAskedAndFailing)
{
    EXPECT_EQ(CheckStatus(FT_OK, "FT_Write", true), FT_OK);
    EXPECT_EQ(CheckStatus(FT_OK, "FT_Write", false), FT_OK);
    // With the flag false, a failing status is simply returned and the caller has to look at it.
    EXPECT_EQ(CheckStatus(FT_IO_ERROR, "FT_Close", false), FT_IO_ERROR);
}

TEST(CheckStatus, RaisesAHeapFailureCarryingStatusAndName)
{
    // FailureOf catches a CFtException pointer and deletes it, so the failure must be created with
    // new; one thrown by value would pass it by.
    const auto failure = FailureOf([] { CheckStatus(FT_IO_ERROR, "FT_SetBitMode", true); });
    ASSERT_TRUE(failure) << "CheckStatus returned";
    EXPECT_EQ(failure->status, FT_IO_ERROR);
    EXPECT_EQ(failure->function, "FT_SetBitMode");
}

TEST(ReportError, ShowsTheTextWithTheGivenTypeAndReturnsTheResult)
{
    CCapturingMessageBox box;
    // A value different from 0, so the test can tell the box's answer from a default.
    box.result = 7;
    const CScopedMessageBox scope(box);
    const CFtException failure(FT_DEVICE_NOT_FOUND, "FT_OpenEx");

    EXPECT_EQ(failure.ReportError(kMessageBoxOk), 7);
    // Reporting a second time must give the same text, as showing a failure neither uses it up nor
    // alters it.
    EXPECT_EQ(failure.ReportError(kMessageBoxOk), 7);

    ASSERT_EQ(box.shown.size(), 2u);
    for (const auto& shown : box.shown) {
        EXPECT_EQ(shown.text, "FT_OpenEx : FT_DEVICE_NOT_FOUND (Sta=2)");
        EXPECT_EQ(shown.type, kMessageBoxOk);
    }
    EXPECT_EQ(failure.m_status, FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(failure.m_function, "FT_OpenEx");
}

}  // namespace

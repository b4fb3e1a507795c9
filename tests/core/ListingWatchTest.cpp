// The watch for backends that cannot say when devices come and go: it lists again and reports
// only real changes, quietly when the driver fails; a driver with a watch of its own gets that.
#include "driver/ListingWatch.h"
#include "driver/DeviceWatch.h"
#include "tests/support/CapturingMessageBox.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ListingWatch, ReportsChangesOfTheListOnlyAndFailuresQuietly)
{
    CRecordingDriver driver;
    CScopedFtDriver scoped(driver);
    CCapturingMessageBox box;
    CScopedMessageBox scopedBox(box);
    driver.devices = {{"Board", "B1"}};

    std::unique_ptr<IDeviceWatch> watch = CreateDeviceWatch();
    EXPECT_TRUE(watch->Descriptors().empty());
    EXPECT_EQ(watch->NextPollMs(), kListingWatchPeriodMs);
    EXPECT_FALSE(watch->Poll()) << "the first look learns what is there";
    EXPECT_FALSE(watch->Poll());

    driver.devices = {{"Board", "B1"}, {"Board", "B2"}};
    EXPECT_TRUE(watch->Poll()) << "one arrived";
    EXPECT_FALSE(watch->Poll());
    driver.devices = {{"Board", "B2"}, {"Board", "B1"}};
    EXPECT_TRUE(watch->Poll()) << "the driver's order changed: the entries move";
    driver.devices = {{"Board", "B2"}, {"Other", "B1"}};
    EXPECT_TRUE(watch->Poll()) << "a text changed";

    driver.Fail("FT_ListDevices", FT_IO_ERROR, 0);
    EXPECT_FALSE(watch->Poll());
    EXPECT_TRUE(box.shown.empty()) << "the window's own listing says it";
}

}  // namespace

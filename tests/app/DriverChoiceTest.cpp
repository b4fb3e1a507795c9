// The choice of driver against what the loader finds, set up by each test's environment:
// WithStandIn has the complete stand-in D2XX library on the search path, WithLackingLibrary one
// without FT_SetBitMode, WithoutLibrary none.
#include "driver/FtDevice.h"
#include "driver/d2xx/D2xxLibrary.h"
#include "driver/table/DriverTable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

ChosenDriver Choose(const std::string& name) { return ChooseDriver(DriverChoice{name, ""}); }

std::vector<std::string> Descriptions(IFtDriver& driver)
{
    CScopedFtDriver scoped(driver);
    std::array<FtDeviceInfo, 16> entries{};
    CFtDevice::ListDevices(entries.data(), static_cast<std::int32_t>(entries.size()));
    std::vector<std::string> listed;
    for (const FtDeviceInfo& entry : entries) {
        if (entry.nIndex >= 0)
            listed.emplace_back(entry.szDescription);
    }
    return listed;
}

// The vendor library's file name on this platform, as the messages name it.
std::string Library() { return d2xx::CD2xxLibrary::FileName(); }

// Without a choice the vendor's library must not be had: the next best is taken without an error.
void ExpectFallback(const ChosenDriver& chosen)
{
    EXPECT_EQ(chosen.error, "");
    EXPECT_NE(chosen.name, "d2xx");
    EXPECT_FALSE(chosen.name.empty());
}

}  // namespace

TEST(WithStandIn, TheVendorLibraryIsTakenByDefaultAndWhenAsked)
{
    for (const char* asked : {"", "d2xx"}) {
        ChosenDriver chosen = Choose(asked);
        EXPECT_EQ(chosen.error, "");
        EXPECT_EQ(chosen.name, "d2xx");
        ASSERT_NE(chosen.driver, nullptr);
        const std::vector<std::string> listed = Descriptions(*chosen.driver);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front(), "Sim 1 FT232H loop");
    }
    // Asking for another driver takes that one, the library there or not.
    EXPECT_EQ(Choose("sim").name, "sim");
}

TEST(WithLackingLibrary, TheDefaultFallsBackAndTheForcedChoiceFails)
{
    // The choice prints nothing itself: the program says the note, once.
    testing::internal::CaptureStderr();
    const ChosenDriver byDefault = Choose("");
    const ChosenDriver forced = Choose("d2xx");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ExpectFallback(byDefault);
    EXPECT_EQ(byDefault.notes, std::vector<std::string>{Library() + " lacks FT_SetBitMode; the d2xx driver is not available"});

    EXPECT_EQ(forced.driver, nullptr);
    EXPECT_EQ(forced.error, "cannot use the d2xx driver: " + Library() + " lacks FT_SetBitMode");
    EXPECT_TRUE(forced.notes.empty());
}

TEST(WithoutLibrary, TheDefaultFallsBackQuietlyAndTheForcedChoiceFails)
{
    const ChosenDriver forced = Choose("d2xx");
    if (forced.driver != nullptr)
        GTEST_SKIP() << "the vendor's library is installed on this machine";
    const std::string cannot = "cannot use the d2xx driver: " + Library() + " cannot be loaded";
    EXPECT_EQ(forced.error.rfind(cannot, 0), 0u) << forced.error;

    testing::internal::CaptureStderr();
    const ChosenDriver byDefault = Choose("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ExpectFallback(byDefault);
    EXPECT_TRUE(byDefault.notes.empty());
}

// The choice of driver against what the loader finds, set up by each test's environment:
// WithStandIn has the complete stand-in D2XX library on the search path, WithLackingLibrary one
// without FT_SetBitMode, WithoutLibrary none.
#include "app/DriverTable.h"
#include "driver/FtDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

ChosenDriver Choose(CommandLine::Driver driver)
{
    CommandLine line;
    line.driver = driver;
    return ChooseDriver(line);
}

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

// Without a choice the vendor's library must not be had: the next best is taken without an error.
void ExpectFallback(const ChosenDriver& chosen)
{
    EXPECT_EQ(chosen.error, "");
    EXPECT_NE(chosen.name, "d2xx");
    EXPECT_FALSE(chosen.name.empty());
}

} // namespace

TEST(WithStandIn, TheVendorLibraryIsTakenByDefaultAndWhenAsked)
{
    for (CommandLine::Driver asked : {CommandLine::Driver::Default, CommandLine::Driver::D2xx}) {
        ChosenDriver chosen = Choose(asked);
        EXPECT_EQ(chosen.error, "");
        EXPECT_EQ(chosen.name, "d2xx");
        ASSERT_NE(chosen.driver, nullptr);
        const std::vector<std::string> listed = Descriptions(*chosen.driver);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front(), "Pinvane Sim FT232H loopback");
    }
    // Asking for another driver takes that one, the library there or not.
    EXPECT_EQ(Choose(CommandLine::Driver::Sim).name, "sim");
}

TEST(WithLackingLibrary, TheDefaultFallsBackAndTheForcedChoiceFails)
{
    testing::internal::CaptureStderr();
    const ChosenDriver byDefault = Choose(CommandLine::Driver::Default);
    const std::string said = testing::internal::GetCapturedStderr();
    ExpectFallback(byDefault);
    EXPECT_EQ(said, "pinvane: libftd2xx.so lacks FT_SetBitMode; the d2xx driver is not available\n");

    testing::internal::CaptureStderr();
    const ChosenDriver forced = Choose(CommandLine::Driver::D2xx);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(forced.driver, nullptr);
    EXPECT_EQ(forced.error, "cannot use the d2xx driver: libftd2xx.so lacks FT_SetBitMode");
}

TEST(WithoutLibrary, TheDefaultFallsBackQuietlyAndTheForcedChoiceFails)
{
    const ChosenDriver forced = Choose(CommandLine::Driver::D2xx);
    if (forced.driver != nullptr)
        GTEST_SKIP() << "the vendor's library is installed on this machine";
    EXPECT_EQ(forced.error.rfind("cannot use the d2xx driver: libftd2xx.so cannot be loaded (", 0), 0u) << forced.error;

    testing::internal::CaptureStderr();
    const ChosenDriver byDefault = Choose(CommandLine::Driver::Default);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ExpectFallback(byDefault);
}

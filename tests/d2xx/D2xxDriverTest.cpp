// The vendor-library backend against the stand-in library, loaded through the platform's loader.
// Which copy of the stand-in the loader finds is set up by the test's environment: D2xxStandIn
// runs with the complete one on the search path, D2xxLacking with one that lacks FT_SetBitMode,
// D2xxPortless with one that lacks FT_GetBitMode and FT_ReadEE (D2xxCliTest.cpp),
// D2xxMisnumbered (Windows) with one whose ordinal 31 is another function than FT_SetBitMode,
// D2xxAbsent with none on the search path but a complete one in the current directory (Linux)
// or the program's directory (Windows).
#include "StandInFixture.h"
#include "tests/support/StandIn.h"

#include "driver/FtDevice.h"
#include "driver/FtDriver.h"
#include "driver/OpenName.h"
#include "driver/VirtualClock.h"
#include "driver/d2xx/D2xxLibrary.h"
#include "driver/d2xx/LoadD2xxDriver.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/MpsseConstants.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"
#include "sim/CreateDriver.h"
#include "tests/support/FailureOf.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

struct ListedDevice {
    std::string description;
    std::string serialNumber;
    bool operator==(const ListedDevice&) const = default;
};

std::vector<ListedDevice> ListThrough(IFtDriver& driver)
{
    CScopedFtDriver scoped(driver);
    std::array<FtDeviceInfo, 16> entries{};
    CFtDevice::ListDevices(entries.data(), static_cast<std::int32_t>(entries.size()));
    std::vector<ListedDevice> listed;
    for (const FtDeviceInfo& entry : entries) {
        if (entry.nIndex >= 0)
            listed.push_back({entry.szDescription, entry.szSerialNumber});
    }
    return listed;
}

struct CycleResult {
    std::int32_t synced = 0;
    std::vector<PinBytes> pins;
};

// Brings the device up, synchronises, and runs a few pin cycles with varied directions and levels.
CycleResult RunThrough(IFtDriver& driver, const std::string& description)
{
    CScopedFtDriver scoped(driver);
    CFtDevice device;
    CycleResult result;
    BringUpMpsse(device, description.c_str());
    result.synced = SyncMpsse(device, mpsse::kSyncTimeoutMs);
    const std::uint8_t cycles[][4] = {
        {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xA5, 0xFF, 0x5A, 0xFF}, {0x0F, 0x3C, 0xF0, 0xC3}};
    for (const auto& c : cycles)
        result.pins.push_back(ExchangePins(device, c[0], c[1], c[2], c[3]));
    EXPECT_EQ(device.Close(), FT_OK);
    return result;
}

}  // namespace

// The library's path gives what the simulated driver gives in-process: the same list, a
// synchronised engine and the same pin levels, cycle by cycle.
TEST_F(D2xxStandIn, ListsAndRunsThePinCycleLikeTheSimulatedChip)
{
    std::unique_ptr<IFtDriver> direct = sim::CreateDriver("");

    const std::vector<ListedDevice> listed = ListThrough(*m_loaded);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed, ListThrough(*direct));

    const CycleResult viaLibrary = RunThrough(*m_loaded, listed.front().description);
    const CycleResult inProcess = RunThrough(*direct, listed.front().description);
    EXPECT_EQ(viaLibrary.synced, 1);
    ASSERT_EQ(viaLibrary.pins.size(), inProcess.pins.size());
    for (std::size_t i = 0; i < inProcess.pins.size(); ++i) {
        EXPECT_EQ(viaLibrary.pins[i].lowPins, inProcess.pins[i].lowPins) << "cycle " << i;
        EXPECT_EQ(viaLibrary.pins[i].highPins, inProcess.pins[i].highPins) << "cycle " << i;
    }
    EXPECT_EQ(StandInForeignHandles(), 0u);
}

// The library opens by serial number as well as by description, each to the device listed so.
TEST_F(D2xxStandIn, OpensBySerialNumberAndByDescription)
{
    CScopedFtDriver scoped(*m_loaded);
    const std::vector<ListedDevice> listed = ListThrough(*m_loaded);
    ASSERT_GE(listed.size(), 2u);
    CFtDevice bySerial;
    EXPECT_EQ(bySerial.OpenEx(listed[1].serialNumber.c_str(), FT_OPEN_BY_SERIAL_NUMBER), FT_OK);
    // The first one is still free; the one opened by its serial number is not.
    CFtDevice byDescription;
    EXPECT_EQ(byDescription.OpenEx(listed[0].description.c_str(), FT_OPEN_BY_DESCRIPTION), FT_OK);
    CFtDevice again;
    EXPECT_TRUE(FailureOf([&] { again.OpenEx(listed[1].description.c_str(), FT_OPEN_BY_DESCRIPTION); }));
    EXPECT_EQ(bySerial.Close(), FT_OK);
    EXPECT_EQ(byDescription.Close(), FT_OK);
}

// Where the library has location ids, each entry opens by its own, passed as a number.
TEST_F(D2xxStandIn, OpensEachEntryByItsLocationId)
{
    CScopedFtDriver scoped(*m_loaded);
    std::array<FtDeviceInfo, 16> entries{};
    CFtDevice::ListDevices(entries.data(), static_cast<std::int32_t>(entries.size()));
    // Not known to be the whole list: every entry by its location.
    const std::vector<FtOpenName> names = OpenNamesFor(entries.data(), static_cast<int>(entries.size()), false);
    ASSERT_GE(names.size(), 2u);
    CFtDevice second;
    ASSERT_EQ(names[1].flags, FT_OPEN_BY_LOCATION);
    EXPECT_EQ(second.OpenEx(names[1].Argument(), names[1].flags), FT_OK);
    // The first entry is still free; the second is not.
    CFtDevice first;
    EXPECT_EQ(first.OpenEx(entries[0].szDescription, FT_OPEN_BY_DESCRIPTION), FT_OK);
    CFtDevice again;
    EXPECT_TRUE(FailureOf([&] { again.OpenEx(entries[1].szDescription, FT_OPEN_BY_DESCRIPTION); }));
    EXPECT_EQ(second.Close(), FT_OK);
    EXPECT_EQ(first.Close(), FT_OK);
}

// A failed open must leave the channel closed, although the library writes over the handle.
TEST_F(D2xxStandIn, FailedOpenLeavesTheChannelClosed)
{
    CScopedFtDriver scoped(*m_loaded);
    CFtDevice device;

    const auto raised = FailureOf([&] { device.OpenEx("No such device", FT_OPEN_BY_DESCRIPTION); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->function, "FT_OpenEx");
    EXPECT_NE(raised->status, FT_OK);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.m_handle, ClosedHandle());
}

// Calls on a closed channel, or after the handle was closed, fail as an invalid handle and never
// hand the stale value to the library.
TEST_F(D2xxStandIn, StaleHandlesStopBeforeTheLibrary)
{
    CScopedFtDriver scoped(*m_loaded);
    const std::string description = ListThrough(*m_loaded).at(0).description;

    const std::vector<std::pair<const char*, std::function<void(CFtDevice&)>>> calls = {
        {"FT_ResetDevice", [](CFtDevice& d) { d.ResetDevice(); }},
        {"FT_SetLatencyTimer", [](CFtDevice& d) { d.SetLatencyTimer(16); }},
        {"FT_SetBitMode", [](CFtDevice& d) { d.SetBitMode(0, FT_BITMODE_MPSSE); }},
        {"FT_Purge", [](CFtDevice& d) { d.Purge(mpsse::kPurgeBoth); }},
        {"FT_SetTimeouts", [](CFtDevice& d) { d.SetTimeouts(200, 200); }},
        {"FT_Write", [](CFtDevice& d) { d.WriteByte(0xAA); }},
        {"FT_Read", [](CFtDevice& d) { d.ReadByte(); }},
        {"FT_GetQueueStatus", [](CFtDevice& d) { d.GetQueueStatus(); }},
    };

    CFtDevice neverOpened;
    CFtDevice reopened;
    reopened.OpenEx(description.c_str(), FT_OPEN_BY_DESCRIPTION);
    const FT_HANDLE stale = reopened.m_handle;
    ASSERT_EQ(reopened.Close(), FT_OK);
    EXPECT_EQ(reopened.Close(), FT_INVALID_HANDLE);
    CFtDevice afterClose;
    afterClose.m_handle = stale;  // a copy of a handle that has been closed

    for (CFtDevice* device : {&neverOpened, &afterClose}) {
        for (const auto& [function, call] : calls) {
            const auto raised = FailureOf([&] { call(*device); });
            ASSERT_TRUE(raised) << function;
            EXPECT_EQ(raised->function, function);
            EXPECT_EQ(raised->status, FT_INVALID_HANDLE) << function;
        }
    }
    afterClose.m_handle = ClosedHandle();
    EXPECT_EQ(StandInForeignHandles(), 0u);
}

namespace {

// Loading the library on the search path fails with why; the loader itself says nothing.
void ExpectRefused(const std::string& why)
{
    std::string whyNot;
    testing::internal::CaptureStderr();
    const std::unique_ptr<IFtDriver> driver = LoadD2xxDriver(whyNot);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(driver, nullptr);
    EXPECT_EQ(whyNot, why);
    EXPECT_EQ(said, "");
}

}  // namespace

TEST(D2xxLacking, OneMissingFunctionMakesTheBackendUnavailable)
{
    ExpectRefused(std::string(d2xx::CD2xxLibrary::FileName()) + " lacks FT_SetBitMode");
}

// Windows only: the ordinal finds an export, but the function's own name leads elsewhere.
TEST(D2xxMisnumbered, AnOrdinalThatIsNotTheNamedFunctionMakesTheBackendUnavailable)
{
    ExpectRefused(std::string(d2xx::CD2xxLibrary::FileName()) + "'s ordinal 31 is not FT_SetBitMode");
}

TEST(D2xxAbsent, ALibraryBesideTheProgramOrInTheCurrentDirectoryIsNotLoaded)
{
    std::string whyNot;
    const std::unique_ptr<IFtDriver> driver = LoadD2xxDriver(whyNot);
    if (driver != nullptr) {
        ASSERT_FALSE(StandInLoaded()) << "the stand-in was loaded from outside the search path";
        GTEST_SKIP() << "the vendor's library is installed on this machine";
    }
    EXPECT_EQ(whyNot.rfind(std::string(d2xx::CD2xxLibrary::FileName()) + " cannot be loaded", 0), 0u) << whyNot;
}

/*
 * Checks how device listings are read from the driver and how open names are derived from them.
 * Tests set the recording driver's devices, call a listing function, then inspect both the filled
 * table and the driver's call log, which shows what was asked and how often. The log keeps growing
 * within a test, so a test that counts the requests of a later step clears it first. Unused
 * entries are recognised by an index of -1 with every other byte zero.
 */
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/OpenName.h"
#include "tests/support/FailureOf.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kTableSize = 16;

class DeviceList : public ::testing::Test {
protected:
    // Replaces the attached devices with numbered ones, so entry k must read "Device k" and "SNk".
    // The driver's call log is left as it is.
    void Attach(int count)
    {
        driver.devices.clear();
        for (int i = 0; i < count; ++i)
            driver.devices.emplace_back("Device " + std::to_string(i), "SN" + std::to_string(i));
    }

    // Compares raw bytes, not just the index, so leftovers behind a text's terminator or in
    // another field count as not empty. The reference entry is zeroed with memset first because
    // memcmp would also see any padding.
    static bool IsEmptyEntry(const FtDeviceInfo& entry)
    {
        FtDeviceInfo empty;
        std::memset(&empty, 0, sizeof empty);
        empty.nIndex = -1;
        return std::memcmp(&entry, &empty, sizeof entry) == 0;
    }

    // Tells the kinds of request apart by their flags alone; the entry's index, recorded as the
    // first argument, does not matter here.
    int ListRequests(std::uint32_t flags) const
    {
        int n = 0;
        for (const auto& call : driver.calls)
            n += call.function == "FT_ListDevices" && call.second == flags ? 1 : 0;
        return n;
    }

    CRecordingDriver driver;
    CScopedFtDriver scope{driver};
    FtDeviceInfo table[kTableSize];
};

TEST_F(DeviceList, FillsOneEntryPerDeviceAndClearsTheRest)
{
    for (const int attached : {0, 3}) {
        SCOPED_TRACE(attached);
        Attach(attached);
        // A non-zero fill makes any byte the listing fails to clear show up, also in the run with
        // no device attached.
        std::memset(table, 0x5A, sizeof table);
        EXPECT_EQ(CFtDevice::ListDevices(table, kTableSize), 0);
        for (int k = 0; k < kTableSize; ++k) {
            if (k < attached) {
                EXPECT_EQ(table[k].nIndex, k);
                EXPECT_STREQ(table[k].szDescription, ("Device " + std::to_string(k)).c_str());
                EXPECT_STREQ(table[k].szSerialNumber, ("SN" + std::to_string(k)).c_str());
            } else {
                EXPECT_TRUE(IsEmptyEntry(table[k])) << "entry " << k;
            }
        }
    }
}

TEST_F(DeviceList, AsksForTheCountThenEachDescriptionBeforeItsSerialNumber)
{
    Attach(2);
    CFtDevice::ListDevices(table, kTableSize);
    // The first number is the entry's index and the second the flags: one request for the count,
    // then 0x40000002 (description) and 0x40000001 (serial number) for entry 0, then the same pair
    // for entry 1.
    const std::vector<RecordedCall> expected = {
        {"FT_ListDevices", nullptr, {}, 0, 0x80000000u}, {"FT_ListDevices", nullptr, {}, 0, 0x40000002u},
        {"FT_ListDevices", nullptr, {}, 0, 0x40000001u}, {"FT_ListDevices", nullptr, {}, 1, 0x40000002u},
        {"FT_ListDevices", nullptr, {}, 1, 0x40000001u},
    };
    EXPECT_EQ(driver.calls, expected);
}

TEST_F(DeviceList, MoreDevicesThanEntriesFillEveryEntryAndAskForNoMore)
{
    Attach(20);
    CFtDevice::ListDevices(table, kTableSize);
    for (int k = 0; k < kTableSize; ++k)
        EXPECT_EQ(table[k].nIndex, k);
    // With 20 attached and 16 entries, devices 16 to 19 must not cost a request.
    EXPECT_EQ(ListRequests(0x40000002u), kTableSize);
    EXPECT_EQ(ListRequests(0x40000001u), kTableSize);
}

TEST_F(DeviceList, TellsHowManyAreAttachedAndListsThemAllOnRequest)
{
    Attach(20);
    std::uint32_t attached = 0;
    CFtDevice::ListDevices(table, kTableSize, &attached);
    // The reported count is what is attached, not what fitted: 20, although the table holds 16.
    EXPECT_EQ(attached, 20u);
    // Without this, the requests of the 16-entry listing above would be added to the counts
    // checked below.
    driver.calls.clear();
    const std::vector<FtDeviceInfo> all = CFtDevice::ListAllDevices();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all[19].nIndex, 19);
    EXPECT_STREQ(all[19].szSerialNumber, "SN19");
    EXPECT_EQ(ListRequests(0x80000000u), 1);
    EXPECT_EQ(ListRequests(0x40000002u), 20);
}

// Only entries that their texts do not single out cost a request for their location; the
// others open by description as ever.
TEST_F(DeviceList, OpenNamesAskForLocationsOnlyWhereTheTextsAreNotEnough)
{
    // One entry of each kind: "Board" has a unique description, the twins share theirs and have no
    // serial number, and the pair share a description but differ in serial number. Only the two
    // twins need a location, hence two requests.
    driver.devices = {{"Board", "S1"}, {"Twin", ""}, {"Twin", ""}, {"Pair", "P1"}, {"Pair", "P2"}};
    driver.locations = {11, 12, 13, 14, 15};
    CFtDevice::ListDevices(table, kTableSize);
    driver.calls.clear();
    const std::vector<FtOpenName> names = OpenNamesFor(table, kTableSize);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(ListRequests(0x40000004u), 2);
    EXPECT_EQ(driver.calls.size(), 2u);
    // Flags of 0 mark an entry expected to go by location instead of by text.
    const std::pair<std::uint32_t, std::string> byText[] = {
        {FT_OPEN_BY_DESCRIPTION, "Board"}, {0, ""}, {0, ""}, {FT_OPEN_BY_SERIAL_NUMBER, "P1"}, {FT_OPEN_BY_SERIAL_NUMBER, "P2"}};
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (byText[k].first == 0) {
            EXPECT_EQ(names[k].flags, FT_OPEN_BY_LOCATION) << k;
            // A location is passed as the pointer's own value, not as something it points to:
            // entry 1 must carry 12, which is 11 + 1.
            EXPECT_EQ(names[k].Argument(), reinterpret_cast<const void*>(std::uintptr_t{11 + k})) << k;
        } else {
            EXPECT_EQ(names[k].flags, byText[k].first) << k;
            EXPECT_STREQ(static_cast<const char*>(names[k].Argument()), byText[k].second.c_str()) << k;
        }
    }

    // More attached than listed: no text is known to be unique, so every entry goes by its location.
    EXPECT_EQ(OpenNamesFor(table, 2, false)[0].flags, FT_OPEN_BY_LOCATION);
    // A driver without locations: the twins have no name, the rest keep theirs.
    driver.locations.clear();
    const std::vector<FtOpenName> without = OpenNamesFor(table, kTableSize);
    EXPECT_FALSE(without[1].Exact());
    EXPECT_FALSE(without[2].Exact());
    EXPECT_EQ(without[0].flags, FT_OPEN_BY_DESCRIPTION);
}

// A capacity of zero is a valid call: the table keeps its fill pattern byte for byte, and the
// single request logged is the one for the count.
TEST_F(DeviceList, CapacityZeroWritesNothingButStillAsksForTheCount)
{
    Attach(3);
    std::memset(table, 0x5A, sizeof table);
    FtDeviceInfo before[kTableSize];
    std::memcpy(before, table, sizeof table);
    EXPECT_EQ(CFtDevice::ListDevices(table, 0), 0);
    EXPECT_EQ(std::memcmp(before, table, sizeof table), 0);
    EXPECT_EQ(driver.Functions(), std::vector<std::string>{"FT_ListDevices"});
}

TEST_F(DeviceList, ASecondListingLeavesNothingOfTheFirst)
{
    Attach(5);
    CFtDevice::ListDevices(table, kTableSize);
    Attach(2);
    CFtDevice::ListDevices(table, kTableSize);
    EXPECT_EQ(table[1].nIndex, 1);
    // Entries 2 to 4 held devices from the first listing, so they show whether stale data is
    // cleared.
    for (int k = 2; k < kTableSize; ++k)
        EXPECT_TRUE(IsEmptyEntry(table[k])) << "entry " << k;
}

TEST_F(DeviceList, AFailingRequestRaisesAndKeepsOnlyTheWholeEntriesBeforeIt)
{
    struct Case {
        const char* what;
        int nth;       // which FT_ListDevices call fails
        int complete;  // entries that stay filled
    };
    // Call 1 asks for the count; entry k's description is call 2 + 2k and its serial number call 3
    // + 2k. So call 4 is the description of entry 1, leaving entry 0 whole, and call 7 the serial
    // number of entry 2, leaving entries 0 and 1.
    for (const Case c : {Case{"count", 1, 0}, Case{"description of entry 1", 4, 1}, Case{"serial of entry 2", 7, 2}}) {
        SCOPED_TRACE(c.what);
        CRecordingDriver failing;
        const CScopedFtDriver installed(failing);
        for (int i = 0; i < 4; ++i)
            failing.devices.emplace_back("Device " + std::to_string(i), "SN" + std::to_string(i));
        failing.Fail("FT_ListDevices", FT_IO_ERROR, c.nth);
        EXPECT_EQ(FailureTextOf([&] { CFtDevice::ListDevices(table, kTableSize); }), "FT_ListDevices : FT_IO_ERROR (Sta=4)");
        // An entry whose description arrived but whose serial number failed counts as unfilled and
        // must read -1, like those never reached. A failing count must leave the whole table at
        // -1.
        for (int k = 0; k < kTableSize; ++k)
            EXPECT_EQ(table[k].nIndex, k < c.complete ? k : -1) << "entry " << k;
    }
}

TEST_F(DeviceList, ATextThatFillsTheWholeFieldIsCutToFitWithItsTerminator)
{
    // Both texts come back as 63 characters plus the terminator. The 64-character serial number is
    // the boundary case, one character too long; the 70-character description is well past it.
    driver.devices.emplace_back(std::string(70, 'D'), std::string(64, 'S'));
    CFtDevice::ListDevices(table, kTableSize);
    EXPECT_EQ(std::string(table[0].szDescription), std::string(63, 'D'));
    EXPECT_EQ(std::string(table[0].szSerialNumber), std::string(63, 'S'));
    // An overlong text must not spill into the next entry.
    EXPECT_TRUE(IsEmptyEntry(table[1]));
}

}  // namespace

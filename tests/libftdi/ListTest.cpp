// The device list through libftdi1 and libusb, on emulated devices: one entry per interface,
// texts as the vendor driver gives them, and devices whose strings cannot be read.
#include "LibFtdiFixture.h"
#include "driver/FtDevice.h"
#include "driver/ListedDetails.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

// List() has to run before Listed() or a look at m_entries: both read the entries as the last
// listing filled them.
class LibFtdiListTest : public CLibFtdiFixture {
protected:
    // Lists through the program's own device list; returns the number of filled entries.
    int List()
    {
        CFtDevice::ListDevices(m_entries, 16);
        // An nIndex of -1 marks an unfilled entry. The bound of 16 stops the count at the end of
        // the array when the list is full.
        int filled = 0;
        while (filled < 16 && m_entries[filled].nIndex != -1)
            ++filled;
        return filled;
    }

    // Both texts have to match within the same entry, so a description paired with another
    // device's serial number does not count.
    bool Listed(const std::string& description, const std::string& serial) const
    {
        for (const FtDeviceInfo& entry : m_entries)
            if (entry.nIndex != -1 && description == entry.szDescription && serial == entry.szSerialNumber)
                return true;
        return false;
    }

    FtDeviceInfo m_entries[16];
};

TEST_F(LibFtdiListTest, EveryInterfaceIsAnEntryOfItsOwn)
{
    CEmulatedFtdi& single = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1ABCDE"});
    CEmulatedFtdi& dual = m_testbed->Plug(EmulatedChip::Ft2232h(), {.product = "Dual RS232-HS", .serial = "FT2XYZ"});
    // One entry for the single chip and two for the dual one. The dual chip's entries carry the
    // interface letter after a space in the description and directly after the serial number.
    ASSERT_EQ(List(), 3);
    EXPECT_TRUE(Listed("Single RS232-HS", "FT1ABCDE"));
    EXPECT_TRUE(Listed("Dual RS232-HS A", "FT2XYZA"));
    EXPECT_TRUE(Listed("Dual RS232-HS B", "FT2XYZB"));
    // The index runs on across the chips instead of starting again at each one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_entries[i].nIndex, i);

    // Listing claims nothing and leaves the kernel's serial driver on every interface.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(dual.KernelDriverBound(i));
        EXPECT_FALSE(m_testbed->Claimed(dual, i));
    }
    EXPECT_TRUE(single.KernelDriverBound(0));
}

TEST_F(LibFtdiListTest, EachEntryTellsItsChipAndUsbLocation)
{
    m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    m_testbed->Plug(EmulatedChip::Ft2232h(), {.product = "Dual RS232-HS", .serial = "FT2"});
    ASSERT_EQ(List(), 3);
    for (int i = 0; i < 3; ++i) {
        const FtListedDetails details = ListedDetailsOf(m_entries[i].nIndex);
        // The chip is told from the description, so the test does not depend on the order in which
        // the devices are listed.
        const bool dual = std::string(m_entries[i].szDescription).starts_with("Dual");
        EXPECT_EQ(details.chip, dual ? "FT2232H" : "FT232H") << m_entries[i].szDescription;
        // Bus, dash, port path: as the kernel names the device in sysfs.
        EXPECT_NE(details.usbLocation.find('-'), std::string::npos) << details.usbLocation;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(details.usbLocation.front()))) << details.usbLocation;
    }
    // Compares two truths: the first two entries share a location exactly when their serial
    // numbers begin alike. "FT2A" and "FT2B" both start with "FT2" and must share one; "FT1" and
    // "FT2A" must not. This holds whichever device is listed first.
    EXPECT_EQ(ListedDetailsOf(m_entries[0].nIndex).usbLocation == ListedDetailsOf(m_entries[1].nIndex).usbLocation,
              std::string(m_entries[0].szSerialNumber).substr(0, 3) == std::string(m_entries[1].szSerialNumber).substr(0, 3))
        << "the two interfaces of one chip share its location";
    // Three entries have the indices 0 to 2, so 3 is the first one past the end.
    EXPECT_TRUE(ListedDetailsOf(3).chip.empty()) << "no such entry";
}

TEST_F(LibFtdiListTest, HpAndHaChipsAreListedBesideLibftdisOwnProductIds)
{
    m_testbed->Plug(EmulatedChip::Ft2232h(), {.product = "Dual RS232-HS", .serial = "FT2"});
    m_testbed->Plug(EmulatedChip::Ft4232ha(), {.product = "Quad RS232-HS", .serial = "FT4"});
    m_testbed->Plug(EmulatedChip{0x6045, 0x3300, 1, 512, true}, {.product = "FT232HP", .serial = "HP1"});
    // Two, four and one interfaces make seven entries.
    ASSERT_EQ(List(), 7);
    EXPECT_TRUE(Listed("Dual RS232-HS B", "FT2B"));
    EXPECT_TRUE(Listed("Quad RS232-HS A", "FT4A"));
    EXPECT_TRUE(Listed("Quad RS232-HS D", "FT4D"));
    EXPECT_TRUE(Listed("FT232HP", "HP1"));
    // The set folds the seven entries into the distinct chip names, so the comparison also fails
    // on a name that should not be there.
    std::set<std::string> chips;
    for (int i = 0; i < 7; ++i)
        chips.insert(ListedDetailsOf(i).chip);
    EXPECT_EQ(chips, (std::set<std::string>{"FT2232H", "FT4232HA", "FT232HP"}));
}

TEST_F(LibFtdiListTest, NoDeviceListsNothing) { EXPECT_EQ(List(), 0); }

TEST_F(LibFtdiListTest, UnreadableStringsStillListTheDevice)
{
    // The USB string requests stall. With sysfs's copy of the strings the entries carry
    // those; without it they are listed with what is left: the interface letters.
    m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1", .readable = false});
    // Neither USB nor sysfs supplies a text here, so the description is just the suffix " A" or "
    // B" and the serial number just the letter.
    m_testbed->Plug(EmulatedChip::Ft2232h(), {.product = "Dual RS232-HS", .serial = "", .readable = false}, false);
    // A readable device beside the others shows that failed string requests do not end the
    // listing.
    m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Readable", .serial = "FT3"});
    ASSERT_EQ(List(), 4);
    EXPECT_TRUE(Listed("Single RS232-HS", "FT1"));
    EXPECT_TRUE(Listed(" A", "A"));
    EXPECT_TRUE(Listed(" B", "B"));
    EXPECT_TRUE(Listed("Readable", "FT3"));
}

TEST_F(LibFtdiListTest, LongStringsAreCutToTheFieldAndKeepTheirInterfaceLetters)
{
    CEmulatedFtdi& chip =
        m_testbed->Plug(EmulatedChip::Ft2232h(), {.product = std::string(100, 'p'), .serial = std::string(90, 's')});
    ASSERT_EQ(List(), 2);
    // The description gives up three characters of the field, for the space, the letter and the
    // terminating null; the serial number gives up two, having no space. The cut therefore falls
    // on the device's own text and not on the suffix.
    const std::string description(kFtTextFieldSize - 3, 'p');
    const std::string serial(kFtTextFieldSize - 2, 's');
    EXPECT_STREQ(m_entries[0].szDescription, (description + " A").c_str());
    EXPECT_STREQ(m_entries[1].szDescription, (description + " B").c_str());
    EXPECT_STREQ(m_entries[0].szSerialNumber, (serial + "A").c_str());
    EXPECT_STREQ(m_entries[1].szSerialNumber, (serial + "B").c_str());

    // Each listed text opens its own interface.
    CFtDevice byDescription;
    // Once cut, the two descriptions differ in their last letter alone. Opening the second must
    // claim interface 1 and leave interface 0 free, which shows that the letter takes part in the
    // match.
    ASSERT_EQ(byDescription.OpenEx(m_entries[1].szDescription, FT_OPEN_BY_DESCRIPTION), FT_OK);
    EXPECT_FALSE(m_testbed->Claimed(chip, 0));
    EXPECT_TRUE(m_testbed->Claimed(chip, 1));
    CFtDevice bySerial;
    // The first device object still holds interface 1 here; the two interfaces of one chip can be
    // open side by side.
    ASSERT_EQ(bySerial.OpenEx(m_entries[0].szSerialNumber, FT_OPEN_BY_SERIAL_NUMBER), FT_OK);
    EXPECT_TRUE(m_testbed->Claimed(chip, 0));
}

TEST_F(LibFtdiListTest, ByIndexBeyondTheListIsNotFound)
{
    m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    std::uint32_t count = 0;
    ASSERT_EQ(m_driver.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
    ASSERT_EQ(count, 1u);
    char text[kFtTextFieldSize];
    // With FT_LIST_BY_INDEX the first argument is the index itself, cast to a pointer. One device
    // is listed, at index 0, so index 1 is the first to be refused.
    EXPECT_EQ(
        m_driver.FT_ListDevices(reinterpret_cast<void*>(std::uintptr_t{1}), text, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
        FT_DEVICE_NOT_FOUND);
    // For FT_LIST_NUMBER_ONLY the first argument is where the count goes, so null is an invalid
    // parameter.
    EXPECT_EQ(m_driver.FT_ListDevices(nullptr, nullptr, FT_LIST_NUMBER_ONLY), FT_INVALID_PARAMETER);
}

}  // namespace

// The device list through libftdi1 and libusb, on emulated devices.
#include "UsbTestbed.h"
#include "driver/FtDevice.h"
#include "driver/FtDriver.h"
#include "driver/libftdi/LibFtdiDriver.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class LibFtdiListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CUsbTestbed::Available())
            GTEST_SKIP() << "needs umockdev's preload library in the process (run under umockdev-wrapper)";
        m_testbed = std::make_unique<CUsbTestbed>();
    }

    // Lists through the program's own device list.
    int List()
    {
        CScopedFtDriver scoped(m_driver);
        CFtDevice::ListDevices(m_entries, 16);
        int filled = 0;
        while (filled < 16 && m_entries[filled].nIndex != -1)
            ++filled;
        return filled;
    }

    std::unique_ptr<CUsbTestbed> m_testbed;
    CLibFtdiDriver m_driver;
    FtDeviceInfo m_entries[16];
};

TEST_F(LibFtdiListTest, SingleInterfaceChipIsListedAsItIs)
{
    m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1ABCDE"});
    ASSERT_EQ(List(), 1);
    EXPECT_STREQ(m_entries[0].szDescription, "Single RS232-HS");
    EXPECT_STREQ(m_entries[0].szSerialNumber, "FT1ABCDE");
}

} // namespace

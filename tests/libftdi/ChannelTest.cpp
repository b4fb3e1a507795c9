// The program's bring-up, synchronisation and pin exchange through libftdi1 and libusb, on
// emulated FT232H and FT2232H chips whose GPIOL pins are wired to their GPIOH pins.
#include "LibFtdiFixture.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"

#include <memory>

namespace {

// Runs body and returns the status of the CFtException it raised (FT_OK if none), with its text.
template <typename Body>
FT_STATUS Raised(Body body, std::string* text = nullptr)
{
    try {
        body();
    } catch (CFtException* failure) {
        const std::unique_ptr<CFtException> owned(failure);
        if (text != nullptr)
            *text = owned->GetErrorText();
        return owned->m_status;
    }
    return FT_OK;
}

using LibFtdiChannelTest = CLibFtdiFixture;

TEST_F(LibFtdiChannelTest, BringUpSyncAndExchangeOnFt232h)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    CFtDevice device;
    std::string failure;
    ASSERT_EQ(Raised([&] { BringUpMpsse(device, "Single RS232-HS"); }, &failure), FT_OK) << failure;
    ASSERT_TRUE(device.IsOpen());
    EXPECT_FALSE(chip.KernelDriverBound(0));
    EXPECT_TRUE(m_testbed->Claimed(chip, 0));
    EXPECT_EQ(chip.BitMode(0), 0x02);
    ASSERT_EQ(SyncMpsse(device, 2000), 1);

    // GPIOL drives 0xA5 on all pins; GPIOH, all inputs, reads it through the loopback.
    const PinBytes pins = ExchangePins(device, 0xA5, 0xFF, 0x00, 0x00);
    EXPECT_EQ(pins.lowPins, 0xA5);
    EXPECT_EQ(pins.highPins, 0xA5);

    device.Close();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(chip.KernelDriverBound(0)) << "the serial driver is given back on close";
    EXPECT_FALSE(m_testbed->Claimed(chip, 0));
}

} // namespace

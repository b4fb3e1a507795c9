// The program's bring-up, synchronisation and pin exchange through libftdi1 and libusb, on
// emulated FT232H and FT2232H chips whose GPIOL pins are wired to their GPIOH pins. The chips
// keep their real timing: a test that only checks data sets latency 1 after the bring-up.
#include "DeniedNode.h"
#include "LibFtdiFixture.h"
#include "driver/Clock.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"
#include "tests/support/FailureOf.h"

#include <chrono>
#include <optional>
#include <vector>

namespace {

constexpr const char* kFt232hProduct = "Single RS232-HS";

class LibFtdiChannelTest : public CLibFtdiFixture {
protected:
    // The FT232H that most cases use.
    CEmulatedFtdi& PlugFt232h() { return m_testbed->Plug(EmulatedChip::Ft232h(), {.product = kFt232hProduct, .serial = "FT1"}); }

    // Its channel brought up as the program does, then at `latency` (1 where only the data
    // counts; 0 leaves the bring-up's), and synced when asked. Wrap in ASSERT_NO_FATAL_FAILURE.
    void BringUp(CFtDevice& device, int latency, bool sync)
    {
        BringUpMpsse(device, kFt232hProduct);
        if (latency > 0)
            device.SetLatencyTimer(static_cast<std::uint8_t>(latency));
        if (sync) {
            ASSERT_EQ(SyncMpsse(device, 2000), 1);
        }
    }

    // Until the chip's answer is in the receive queue; the chip's real timing, no clock to move.
    // The bound is for a chip that never answers, with room for a busy machine.
    static void AwaitAnswer(CFtDevice& device)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (device.GetQueueStatus() == 0 && std::chrono::steady_clock::now() < end) {
        }
    }
};

TEST_F(LibFtdiChannelTest, BringUpSyncAndExchangeOnFt232h)
{
    CEmulatedFtdi& chip = PlugFt232h();
    CFtDevice device;
    ASSERT_EQ(FailureTextOf([&] { BringUpMpsse(device, kFt232hProduct); }), std::nullopt);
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

TEST_F(LibFtdiChannelTest, SecondInterfaceOfFt2232hIsOpenedAlone)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft2232h(), {.product = "Dual RS232-HS", .serial = "FT2"});
    CFtDevice device;
    ASSERT_EQ(FailureTextOf([&] { BringUpMpsse(device, "Dual RS232-HS B"); }), std::nullopt);
    EXPECT_TRUE(chip.KernelDriverBound(0)) << "interface A keeps its serial driver";
    EXPECT_FALSE(chip.KernelDriverBound(1));
    EXPECT_FALSE(m_testbed->Claimed(chip, 0));
    EXPECT_TRUE(m_testbed->Claimed(chip, 1));
    EXPECT_EQ(chip.BitMode(0), 0x00);
    EXPECT_EQ(chip.BitMode(1), 0x02);

    // The bring-up's requests went to interface B (wIndex 2): latency 16, bit modes 0 then 2,
    // and a purge of both buffers (SIO reset request, values 1 and 2).
    bool latency = false, mpsse = false, purgedIn = false, purgedOut = false;
    for (const VendorRequest& r : chip.VendorRequests()) {
        if ((r.index & 0xFF) != 2)
            continue;
        latency = latency || (r.request == 0x09 && r.value == 16);
        mpsse = mpsse || (r.request == 0x0B && r.value == 0x0200);
        purgedIn = purgedIn || (r.request == 0x00 && r.value == 2);
        purgedOut = purgedOut || (r.request == 0x00 && r.value == 1);
    }
    EXPECT_TRUE(latency && mpsse && purgedIn && purgedOut);

    device.SetLatencyTimer(1);
    ASSERT_EQ(SyncMpsse(device, 2000), 1);
    const PinBytes pins = ExchangePins(device, 0x00, 0x00, 0x3C, 0xF0);  // GPIOH 4..7 drive 0x30
    EXPECT_EQ(pins.highPins, 0x3F) << "outputs read their level, undriven inputs read high";
    EXPECT_EQ(pins.lowPins, 0x3F) << "GPIOL inputs read GPIOH's outputs through the loopback";
}

TEST_F(LibFtdiChannelTest, OpenFailuresGiveTheVendorStatuses)
{
    CEmulatedFtdi& chip = PlugFt232h();
    CFtDevice first;
    EXPECT_EQ(StatusRaisedBy([&] { first.OpenEx("No such device", FT_OPEN_BY_DESCRIPTION); }), FT_DEVICE_NOT_FOUND);
    EXPECT_FALSE(first.IsOpen());

    first.OpenEx(kFt232hProduct, FT_OPEN_BY_DESCRIPTION);
    CFtDevice second;
    EXPECT_EQ(StatusRaisedBy([&] { second.OpenEx(kFt232hProduct, FT_OPEN_BY_DESCRIPTION); }), FT_DEVICE_NOT_OPENED)
        << "the interface is held by the first channel";
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_EQ(StatusRaisedBy([&] { second.OpenEx("FT1", FT_OPEN_BY_SERIAL_NUMBER); }), FT_OK);
    EXPECT_TRUE(m_testbed->Claimed(chip, 0));
}

TEST_F(LibFtdiChannelTest, AccessDeniedNamesTheCallAndPrintsTheFix)
{
    // The kernel's copy of the product string carries an escape sequence, which must not reach
    // the terminal.
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single\x1b[2J RS232-HS", .serial = "FT1"});
    DenyDeviceNode(m_testbed->DeviceNode(chip));
    FtDeviceInfo entries[16];
    ::testing::internal::CaptureStderr();
    CFtDevice::ListDevices(entries, 16);
    const std::string listed = ::testing::internal::GetCapturedStderr();
    CFtDevice device;
    ::testing::internal::CaptureStderr();
    const auto failure = FailureOf([&] { BringUpMpsse(device, entries[0].szDescription); });
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    FailureOf([&] { BringUpMpsse(device, entries[0].szDescription); });
    const std::string again = ::testing::internal::GetCapturedStderr();
    DenyDeviceNode("");

    // Once per failed open, and not while listing.
    const auto hints = [](const std::string& out) {
        std::size_t n = 0;
        for (std::size_t at = out.find("access to the USB device denied"); at != std::string::npos;
             at = out.find("access to the USB device denied", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(hints(listed), 0u) << listed;
    EXPECT_EQ(hints(printed), 1u) << printed;
    EXPECT_EQ(hints(again), 1u) << again;

    EXPECT_STREQ(entries[0].szDescription, "Single\x1b[2J RS232-HS") << "listed with the kernel's copy of its strings";
    EXPECT_NE(printed.find("cannot open \"Single?[2J RS232-HS\""), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x1b'), std::string::npos);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status, FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(failure->text, "FT_OpenEx : FT_DEVICE_NOT_OPENED (Sta=3)");
    EXPECT_NE(printed.find("LIBUSB_ERROR_ACCESS"), std::string::npos) << printed;
    EXPECT_NE(printed.find("70-pinvane.rules"), std::string::npos) << printed;
    EXPECT_NE(printed.find("sudo udevadm control --reload-rules && sudo udevadm trigger"), std::string::npos);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(chip.KernelDriverBound(0));
}

TEST_F(LibFtdiChannelTest, UnplugMidCycleFailsTheExchangeAndCloseStillSucceeds)
{
    CEmulatedFtdi& chip = PlugFt232h();
    CFtDevice device;
    ASSERT_NO_FATAL_FAILURE(BringUp(device, 1, true));
    ExchangePins(device, 0x01, 0x01, 0x00, 0x00);

    m_testbed->Unplug(chip);
    const auto failure = FailureOf([&] { ExchangePins(device, 0x01, 0x01, 0x00, 0x00); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status, FT_IO_ERROR) << *failure;
    EXPECT_EQ(device.Close(), FT_OK) << "a gone device can still be closed, so it can be opened again later";
    EXPECT_FALSE(device.IsOpen());

    FtDeviceInfo entries[16];
    CFtDevice::ListDevices(entries, 16);
    EXPECT_EQ(entries[0].nIndex, -1);
}

TEST_F(LibFtdiChannelTest, ChipWithoutMpsseFailsTheSync)
{
    m_testbed->Plug(EmulatedChip::Ft232r(), {.product = "FT232R USB UART", .serial = "A1"});
    CFtDevice device;
    BringUpMpsse(device, "FT232R USB UART");
    EXPECT_EQ(SyncMpsse(device, 50), 0);
    EXPECT_TRUE(device.IsOpen());
}

TEST_F(LibFtdiChannelTest, ReadWaitsAtMostTheReadTimeoutAndReturnsWhatCame)
{
    PlugFt232h();
    CFtDevice device;
    BringUp(device, 1, false);
    FT_HANDLE handle = device.m_handle;

    // One answer byte queued; a read of three gets it and then waits out the 200 ms on the
    // virtual clock, which the wait moves on, and not longer than one slice of its wait.
    device.WriteByte(0x81);
    AwaitAnswer(device);
    ASSERT_EQ(device.GetQueueStatus(), 1u);
    CVirtualClock clock;
    CScopedClock scoped(clock);
    std::uint8_t bytes[3] = {};
    std::uint32_t count = 99;
    EXPECT_EQ(m_driver.FT_Read(handle, bytes, 3, &count), FT_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(bytes[0], 0xFF) << "all pins are undriven inputs";
    EXPECT_GE(clock.NowMicros(), 200000u);
    EXPECT_LE(clock.NowMicros(), 201000u);
    EXPECT_EQ(m_driver.FT_GetQueueStatus(handle, &count), FT_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(LibFtdiChannelTest, LongAnswersCrossPacketsWithoutStatusBytes)
{
    PlugFt232h();
    CFtDevice device;
    BringUp(device, 0, false);

    // 1100 answers leave in packets of 510 data bytes each behind the two status bytes; every
    // byte must come through, and no status byte among them.
    std::vector<std::uint8_t> commands = {0x80, 0xA5, 0xFF};
    commands.insert(commands.end(), 1100, 0x81);
    commands.push_back(0x87);
    device.Write(commands.data(), static_cast<std::uint32_t>(commands.size()));
    std::vector<std::uint8_t> answers(1100, 0);
    std::uint32_t count = 0;
    EXPECT_EQ(m_driver.FT_Read(device.m_handle, answers.data(), 1100, &count), FT_OK);
    EXPECT_EQ(count, 1100u);
    EXPECT_EQ(std::vector<std::uint8_t>(1100, 0xA5), answers);
    EXPECT_EQ(device.GetQueueStatus(), 0u);
}

TEST_F(LibFtdiChannelTest, PurgesEmptyTheChipsOwnBuffers)
{
    PlugFt232h();
    CFtDevice device;
    BringUp(device, 255, false);  // answers stay in the chip until Send Immediate
    const std::uint8_t drive[3] = {0x80, 0xA5, 0xFF};
    device.Write(drive, 3);

    // The receive purge drops an answer the chip still holds: only the later one arrives.
    device.WriteByte(0x81);
    device.Purge(FT_PURGE_RX);
    const std::uint8_t readHigh[2] = {0x83, 0x87};
    device.Write(readHigh, 2);
    AwaitAnswer(device);
    EXPECT_EQ(device.GetQueueStatus(), 1u);
    EXPECT_EQ(device.ReadByte(), 0xA5);

    // The transmit purge drops half a command, so the next byte starts a command of its own.
    const std::uint8_t half[2] = {0x80, 0x00};
    device.Write(half, 2);
    device.Purge(FT_PURGE_TX);
    const std::uint8_t readLow[2] = {0x81, 0x87};
    device.Write(readLow, 2);
    AwaitAnswer(device);
    ASSERT_EQ(device.GetQueueStatus(), 1u);
    EXPECT_EQ(device.ReadByte(), 0xA5) << "GPIOL still drives its pins";
}

TEST_F(LibFtdiChannelTest, AnInTransferWhoseCancelNeverComesBackFailsTheChannel)
{
    CEmulatedFtdi& chip = PlugFt232h();
    CFtDevice device;
    ASSERT_NO_FATAL_FAILURE(BringUp(device, 1, true));
    const FT_HANDLE handle = device.m_handle;

    // The purge's cancel is lost: the channel fails as an I/O error, and the transfer libusb
    // still holds is not submitted again (that would fail as busy, a misleading "not opened").
    m_testbed->HoldCancels(chip, true);
    EXPECT_EQ(m_driver.FT_Purge(handle, FT_PURGE_RX), FT_IO_ERROR);
    std::uint8_t byte = 0x81;
    std::uint32_t count = 0;
    EXPECT_EQ(m_driver.FT_Write(handle, &byte, 1, &count), FT_IO_ERROR);
    EXPECT_EQ(m_driver.FT_Read(handle, &byte, 1, &count), FT_IO_ERROR);
    EXPECT_EQ(m_driver.FT_GetQueueStatus(handle, &count), FT_IO_ERROR);

    // Once it comes back, a reset brings the channel back.
    m_testbed->HoldCancels(chip, false);
    EXPECT_EQ(m_driver.FT_ResetDevice(handle), FT_OK);
    EXPECT_EQ(ExchangePins(device, 0xA5, 0xFF, 0x00, 0x00).highPins, 0xA5);

    // Closed while the cancel is lost: the interface is still given back.
    m_testbed->HoldCancels(chip, true);
    EXPECT_EQ(device.Close(), FT_OK);
    EXPECT_FALSE(m_testbed->Claimed(chip, 0));
}

TEST_F(LibFtdiChannelTest, UnknownAndClosedHandlesAreInvalid)
{
    PlugFt232h();
    FT_HANDLE handle = ClosedHandle();
    ASSERT_EQ(m_driver.FT_OpenEx(kFt232hProduct, FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
    ASSERT_EQ(m_driver.FT_Close(handle), FT_OK);

    std::uint32_t count = 0;
    const std::uint8_t byte = 0x81;
    for (FT_HANDLE stale : {handle, ClosedHandle(), FT_HANDLE{nullptr}}) {
        EXPECT_EQ(m_driver.FT_Close(stale), FT_INVALID_HANDLE);
        EXPECT_EQ(m_driver.FT_Write(stale, &byte, 1, &count), FT_INVALID_HANDLE);
        EXPECT_EQ(m_driver.FT_GetQueueStatus(stale, &count), FT_INVALID_HANDLE);
        EXPECT_EQ(m_driver.FT_SetBitMode(stale, 0, 2), FT_INVALID_HANDLE);
    }
}

}  // namespace

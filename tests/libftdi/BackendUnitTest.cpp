// The backend's own logic that needs no device: the receive queue's packet handling, the text
// fields, the access hint, and the one place where libusb and libftdi results become statuses.
#include "driver/libftdi/AccessHint.h"
#include "driver/libftdi/DeviceEnumeration.h"
#include "driver/libftdi/ReceiveQueue.h"
#include "driver/libftdi/StatusMapping.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

TEST(LibFtdiReceiveQueue, StripsTheStatusBytesOfEveryPacketAndKeepsTheRestInOrder)
{
    CReceiveQueue queue;
    // Two 4-byte packets and a short last one; a packet of status bytes alone adds nothing.
    const std::vector<std::uint8_t> transfer = {0x32, 0x60, 1, 2, 0x32, 0x60, 3, 4, 0x32, 0x60, 5};
    // The last argument is the packet size, so the 11 bytes split into packets of 4, 4 and 3. Each
    // loses its first two bytes, 0x32 and 0x60, which leaves 2 + 2 + 1 = 5 data bytes, 1 to 5.
    queue.AppendPackets(transfer.data(), transfer.size(), 4);
    const std::vector<std::uint8_t> statusOnly = {0x32, 0x60};
    queue.AppendPackets(statusOnly.data(), statusOnly.size(), 4);
    ASSERT_EQ(queue.Size(), 5u);

    std::uint8_t out[8] = {};
    EXPECT_EQ(queue.Take(out, 2), 2u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    // The first take removed 1 and 2, so this one gets 3, 4 and 5. It writes from the start of the
    // buffer again, which puts the 5 at index 2.
    EXPECT_EQ(queue.Take(out, 8), 3u) << "a take asks for more than is queued";
    EXPECT_EQ(out[2], 5);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(LibFtdiTextField, CutsLongTextAndTerminatesItWithinTheField)
{
    // Four spare bytes behind the field, filled with 'x' like the rest, show a write that runs
    // over its end.
    char field[kFtTextFieldSize + 4];
    std::memset(field, 'x', sizeof field);
    CopyTextField(field, std::string(100, 'a'));
    EXPECT_EQ(std::string(field), std::string(kFtTextFieldSize - 1, 'a'));
    EXPECT_EQ(field[kFtTextFieldSize], 'x') << "nothing is written past the field";

    CopyTextField(field, "FT232H");
    EXPECT_STREQ(field, "FT232H");
    EXPECT_EQ(field[kFtTextFieldSize - 1], '\0') << "the rest of the field is cleared";
}

TEST(LibFtdiInterfaceText, LettersOnlyTheInterfacesOfMultiInterfaceChips)
{
    // The arguments are the base text, the chip's number of interfaces, the interface counted from
    // 0, and whether a space goes before the letter. Index 1 gives B and index 3 gives D; a count
    // of 1 gives no letter.
    EXPECT_EQ(InterfaceText("Dual RS232-HS", 2, 0, true), "Dual RS232-HS A");
    EXPECT_EQ(InterfaceText("Dual RS232-HS", 2, 1, true), "Dual RS232-HS B");
    EXPECT_EQ(InterfaceText("FT5X2", 2, 1, false), "FT5X2B");
    EXPECT_EQ(InterfaceText("", 4, 3, false), "D") << "a chip without serial still tells its interfaces apart";
    EXPECT_EQ(InterfaceText("Single RS232-HS", 1, 0, true), "Single RS232-HS");

    // A long base is cut before its letter, never the letter off the end.
    const std::string longBase(kFtTextFieldSize, 'x');
    // The field holds kFtTextFieldSize - 1 characters and a terminator. The suffix " B" takes two
    // of them, so kFtTextFieldSize - 3 of the base remain; without the space one more fits.
    EXPECT_EQ(InterfaceText(longBase, 2, 1, true), std::string(kFtTextFieldSize - 3, 'x') + " B");
    EXPECT_EQ(InterfaceText(longBase, 2, 1, false), std::string(kFtTextFieldSize - 2, 'x') + "B");
    EXPECT_EQ(InterfaceText(longBase, 1, 0, true), std::string(kFtTextFieldSize - 1, 'x'));
}

TEST(LibFtdiAccessHint, PrintsDeviceTextWithoutControlBytesAndNamesTheInstalledRule)
{
    const std::string hint = AccessDeniedHint("cannot open \"Evil\x1b]0;owned\a\"", "bad\r\nline\x7f");
    // Searching backwards from position 0 can match only at the start, so this checks how the hint
    // begins. Each control byte becomes one question mark, hence two for the carriage return and
    // line feed.
    EXPECT_EQ(hint.rfind("cannot open \"Evil?]0;owned?\": access to the USB device denied (bad??line?).\n  ", 0), 0u) << hint;
    EXPECT_EQ(PrintableText("Dual RS232-HS \xc2\xb5"), "Dual RS232-HS \xc2\xb5") << "bytes above 0x7F are left alone";

    // Where this build installs the rule, under its own prefix.
    EXPECT_TRUE(UdevRulesDirectory().starts_with(PINVANE_TEST_INSTALL_PREFIX)) << UdevRulesDirectory();
    EXPECT_TRUE(UdevRulesDirectory().ends_with("/lib/udev/rules.d")) << UdevRulesDirectory();
    std::error_code ignored;
    // The expected hint depends on the machine running the test. A rule under this build's prefix
    // must be named by its path; with none there or in /usr/lib, the hint must say where the rule
    // goes. With the error code passed, a failed lookup counts as not existing instead of
    // throwing.
    if (std::filesystem::exists(UdevRulesDirectory() + "/70-pinvane.rules", ignored)) {
        EXPECT_NE(hint.find(UdevRulesDirectory() + "/70-pinvane.rules"), std::string::npos) << hint;
    } else if (!std::filesystem::exists("/usr/lib/udev/rules.d/70-pinvane.rules", ignored)) {
        EXPECT_NE(hint.find("puts it in " + UdevRulesDirectory()), std::string::npos) << hint;
        EXPECT_NE(hint.find("/etc/udev/rules.d/"), std::string::npos) << hint;
    }
    EXPECT_NE(hint.find("active local session"), std::string::npos);
}

// One row: a libftdi call, the result it returned, the libusb error behind it (0 for none), and
// the status expected.
struct Mapped {
    FtdiCall call;
    int result;
    int libusbError;
    FT_STATUS status;
};

TEST(LibFtdiStatusMapping, GivesTheNearestVendorStatus)
{
    // A result code has no meaning without its call: -1 is a bad parameter for Latency but an I/O
    // error for BitMode, and -2 is an I/O error for Latency but an invalid handle for BitMode. For
    // OpenDev, -4 is decided by the libusb error.
    const Mapped cases[] = {
        {FtdiCall::OpenDev, -4, LIBUSB_ERROR_ACCESS, FT_DEVICE_NOT_OPENED},    // no permission
        {FtdiCall::OpenDev, -4, LIBUSB_ERROR_NO_DEVICE, FT_DEVICE_NOT_FOUND},  // gone since listing
        {FtdiCall::OpenDev, -4, LIBUSB_ERROR_BUSY, FT_DEVICE_NOT_OPENED},
        {FtdiCall::OpenDev, -5, 0, FT_DEVICE_NOT_OPENED},  // claim refused: in use
        {FtdiCall::OpenDev, -8, 0, FT_DEVICE_NOT_OPENED},
        {FtdiCall::Latency, -1, 0, FT_INVALID_PARAMETER},
        {FtdiCall::Latency, -2, 0, FT_IO_ERROR},
        {FtdiCall::Latency, -3, 0, FT_INVALID_HANDLE},
        {FtdiCall::BitMode, -1, 0, FT_IO_ERROR},
        {FtdiCall::BitMode, -2, 0, FT_INVALID_HANDLE},
        {FtdiCall::Reset, -1, 0, FT_IO_ERROR},
        {FtdiCall::Flush, -2, 0, FT_INVALID_HANDLE},
        {FtdiCall::FindAll, -3, 0, FT_INSUFFICIENT_RESOURCES},
        {FtdiCall::FindAll, -5, 0, FT_IO_ERROR},
        {FtdiCall::BitMode, 0, 0, FT_OK},
    };
    for (const Mapped& c : cases)
        EXPECT_EQ(StatusFromFtdi(c.call, c.result, c.libusbError), c.status)
            << "call " << static_cast<int>(c.call) << " result " << c.result << " libusb " << c.libusbError;

    // Without an open as its context, a missing device is an I/O error, not the
    // FT_DEVICE_NOT_FOUND that OpenDev gives above.
    EXPECT_EQ(StatusFromLibUsb(LIBUSB_ERROR_NO_DEVICE), FT_IO_ERROR);
    EXPECT_EQ(StatusFromLibUsb(LIBUSB_ERROR_TIMEOUT), FT_IO_ERROR);
    EXPECT_EQ(StatusFromLibUsb(LIBUSB_ERROR_ACCESS), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(StatusFromLibUsb(LIBUSB_ERROR_OTHER), FT_OTHER_ERROR);
    // Transfer statuses are a separate libusb enumeration from the error codes, so they have a
    // mapping of their own.
    EXPECT_EQ(StatusFromTransfer(LIBUSB_TRANSFER_NO_DEVICE), FT_IO_ERROR);
}

}  // namespace

// The libftdi backend's device watch: libusb's hot-plug events for devices that umockdev adds
// and removes while the test runs, handled when the watch is polled.
#include "DeniedNode.h"
#include "LibFtdiFixture.h"
#include "driver/DeviceWatch.h"
#include "driver/FtDevice.h"
#include "driver/libftdi/UsbHotplugWatch.h"

#include <poll.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using LibFtdiHotplug = CLibFtdiFixture;

// Waits on the watch's descriptors as the window does and polls it; true once it reports a change.
bool WaitForChange(IDeviceWatch& watch, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::vector<pollfd> fds;
        for (int fd : watch.Descriptors())
            fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 50);
        if (watch.Poll())
            return true;
    }
    return false;
}

TEST_F(LibFtdiHotplug, ArrivalAndRemovalAreReportedOnThePollersThread)
{
    std::unique_ptr<IDeviceWatch> watch = m_driver.CreateDeviceWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_FALSE(watch->Descriptors().empty()) << "libusb's hot-plug events, not a listing";
    EXPECT_EQ(watch->NextPollMs(), -1) << "nothing to poll for until a descriptor is ready";
    EXPECT_FALSE(watch->Poll());

    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    EXPECT_TRUE(WaitForChange(*watch, std::chrono::seconds(30))) << "no arrival";
    m_testbed->Unplug(chip);
    EXPECT_TRUE(WaitForChange(*watch, std::chrono::seconds(30))) << "no removal";
    EXPECT_FALSE(watch->Poll()) << "each event is reported once";
}

// A device that has just arrived may refuse access until udev has applied its rules: the watch
// asks for more listings while one could not read its strings, and stops once one could.
TEST_F(LibFtdiHotplug, AnArrivalThatRefusesAccessIsListedAgainUntilItsStringsAreRead)
{
    std::unique_ptr<IDeviceWatch> watch = m_driver.CreateDeviceWatch();
    ASSERT_NE(watch, nullptr);
    CEmulatedFtdi& chip =
        m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"}, /*sysfsStrings=*/false);
    DenyDeviceNode(m_testbed->DeviceNode(chip));
    ASSERT_TRUE(WaitForChange(*watch, std::chrono::seconds(30)));

    FtDeviceInfo entries[16];
    const auto list = [&] {
        CFtDevice::ListDevices(entries, 16);
        return std::string(entries[0].szDescription);
    };
    EXPECT_EQ(list(), "") << "refused: no strings yet";
    EXPECT_EQ(watch->NextPollMs(), CUsbHotplugWatch::kRetryPeriodMs);
    EXPECT_TRUE(watch->Poll()) << "a retry";
    EXPECT_EQ(list(), "");
    DenyDeviceNode("");
    EXPECT_TRUE(watch->Poll()) << "the latest listing was still refused";
    EXPECT_EQ(list(), "Single RS232-HS");
    EXPECT_FALSE(watch->Poll()) << "read: no more retries";
    EXPECT_EQ(watch->NextPollMs(), -1);
}

TEST_F(LibFtdiHotplug, RetriesEndAfterTheirCount)
{
    std::unique_ptr<IDeviceWatch> watch = m_driver.CreateDeviceWatch();
    ASSERT_NE(watch, nullptr);
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "P", .serial = "S"}, false);
    DenyDeviceNode(m_testbed->DeviceNode(chip));
    ASSERT_TRUE(WaitForChange(*watch, std::chrono::seconds(30)));
    FtDeviceInfo entries[16];
    int retries = 0;
    while (watch->NextPollMs() >= 0 && retries < 100) {
        CFtDevice::ListDevices(entries, 16);
        if (watch->Poll())
            ++retries;
    }
    DenyDeviceNode("");
    EXPECT_EQ(retries, CUsbHotplugWatch::kRetries);
}

}  // namespace

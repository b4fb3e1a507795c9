// pinvane-cli's wire verbs through libftdi1 and libusb on the emulated chips (GPIOL wired to
// GPIOH), and what the pins are once the program has ended.
#include "DeniedNode.h"
#include "LibFtdiFixture.h"
#include "cli/Cli.h"

#include <sstream>

namespace {

class CliOverUsb : public CLibFtdiFixture {
protected:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    Result Run(std::vector<std::string> args, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::RunCli(args, in, out, err, &m_driver);
        return {status, out.str(), err.str()};
    }
};

TEST_F(CliOverUsb, SetGetRunAndProbeOnTheEmulatedChip)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});

    EXPECT_EQ(Run({"detect"}).out, "0\t\"Single RS232-HS\"\tserial=FT1\tchip=FT232H\tusb=1-1\taccess=yes\n");
    EXPECT_EQ(Run({"get", "--numeric", "-d", "usb:1-1", "L0"}).out, "1\n");
    const Result set = Run({"set", "--hold-period=0", "L0=1", "L1=0", "L7=1"});
    EXPECT_EQ(set.status, 0) << set.err;
    // The program has closed the device: the serial driver is back, and the MPSSE still drives
    // what it was last told; nothing resets it on the way out.
    EXPECT_TRUE(chip.KernelDriverBound(0));
    EXPECT_EQ(chip.Outputs(0), 0x0083u);
    EXPECT_EQ(chip.DrivenLevels(0) & 0x83u, 0x81u);
    EXPECT_EQ(chip.BitMode(0), 0x02);

    // Opening again resets: every pin an input, the loopback shows the pull-ups.
    EXPECT_EQ(Run({"get", "--numeric", "L0", "H1"}).out, "1 1\n");
    EXPECT_EQ(chip.Outputs(0), 0u);

    const Result run = Run({"run", "-"}, "set L3=0\nexpect H3=0 H2=1\nset L3=1\nexpect H3=0\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "line 4: H3 reads high, expected low (an input)\n");

    const Result probe = Run({"probe", "L0", "H0", "L1"});
    EXPECT_EQ(probe.status, 3);
    EXPECT_EQ(probe.out, "pin  chip    result     with\n"
                         "L0   ADBUS0  tied       H0\n"
                         "H0   ACBUS0  tied       L0\n"
                         "L1   ADBUS1  ok\n");
    EXPECT_EQ(chip.Outputs(0), 0u);
}

// Through libftdi, each sync byte goes out with Send Immediate in one transfer, and the pins in
// one more.
TEST_F(CliOverUsb, AGetSendsTheFastSyncAndOneBatchedExchange)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    const Result get = Run({"get", "--numeric", "L0"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "1\n");
    EXPECT_EQ(chip.BulkOutTransfers(0), (std::vector<std::vector<std::uint8_t>>{
                                            {0xAA, 0x87}, {0xAB, 0x87}, {0x80, 0x00, 0x00, 0x82, 0x00, 0x00, 0x81, 0x83, 0x87}}));
}

TEST_F(CliOverUsb, MonReadsTheInitialStateAndEndsAfterItsIdleTimeOut)
{
    m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    const Result idle = Run({"mon", "--idle-timeout", "100ms", "-I", "H0"});
    EXPECT_EQ(idle.status, 0) << idle.err;
    EXPECT_EQ(idle.out, "\"H0\"=active\n");
}

// The backend's hint is one of the program's messages: after its name, once, on its own stream.
TEST_F(CliOverUsb, AccessDeniedIsStatusFiveWithTheHintOnce)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    DenyDeviceNode(m_testbed->DeviceNode(chip));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"detect"}).out.find("\taccess=denied\n"), Run({"detect"}).out.size() - 15);
    const Result r = Run({"get"});
    const std::string elsewhere = ::testing::internal::GetCapturedStderr();
    DenyDeviceNode("");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(elsewhere, "");
    EXPECT_TRUE(r.err.starts_with("pinvane-cli: cannot open \"Single RS232-HS\": access to the USB device denied")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\npinvane-cli: FT_OpenEx : FT_DEVICE_NOT_OPENED (Sta=3)\n")) << r.err;
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = r.err.find(what); at != std::string::npos; at = r.err.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("70-pinvane.rules grants"), 1u) << r.err;
    EXPECT_EQ(count("pinvane-cli: "), 2u) << "the hint and the failure, each after the name once: " << r.err;
    EXPECT_EQ(count("pinvane:"), 0u) << r.err;
}

}  // namespace

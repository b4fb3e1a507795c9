// pinvane-cli's wire verbs through libftdi1 and libusb on the emulated chips (GPIOL wired to
// GPIOH), and what the pins are once the program has ended.
#include "DeniedNode.h"
#include "LibFtdiFixture.h"
#include "cli/Cli.h"
#include "cli/Stop.h"
#include "sim/Board.h"
#include "sim/EepromImages.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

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

    EXPECT_EQ(Run({"detect"}).out,
              "0\t\"Single RS232-HS\"\tserial=FT1\tchip=FT232H\tport=mpsse16\tpins=16\tusb=1-1\taccess=yes\n");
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
    const std::string lines = run.out.substr(run.out.find('\n') + 1);
    EXPECT_EQ(lines.substr(lines.find("] ") + 2, lines.find('\n') - lines.find("] ") - 1),
              "line 4: H3 reads high, expected low (an input)\n");
    EXPECT_EQ(run.out.substr(0, 5), "board");
    EXPECT_NE(run.out.find("\nresult fail: 4 of 4 steps, 1 failed, "), std::string::npos);

    const Result probe = Run({"probe", "L0", "H0", "L1"});
    EXPECT_EQ(probe.status, 3);
    EXPECT_EQ(probe.out, "pin  chip    result     with\n"
                         "L0   ADBUS0  tied       H0\n"
                         "H0   ACBUS0  tied       L0\n"
                         "L1   ADBUS1  ok\n");
    EXPECT_EQ(chip.Outputs(0), 0u);
}

// The probe against a board file through libftdi: the emulated loopback as described passes;
// with one wire cut, or one short more, the nets involved fail by name. The pin to be left
// alone is never made an output on the wire.
TEST_F(CliOverUsb, ProbeChecksTheEmulatedBoardAgainstItsBoardFile)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    const std::string board = std::string("--board=") + PINVANE_EXAMPLE_BOARD;
    // The example names the simulated board's serial: -d chooses this chip, and must fit the file.
    const Result refused = Run({board, "probe"});
    EXPECT_EQ(refused.status, 4);

    const std::string path =
        (std::filesystem::temp_directory_path() / ("pinvane-usb-board-" + std::to_string(getpid()) + ".toml")).string();
    {
        std::ifstream example(PINVANE_EXAMPLE_BOARD);
        std::ofstream copy(path);
        for (std::string line; std::getline(example, line);)
            copy << (line.rfind("serial", 0) == 0 ? "serial = \"FT1\"" : line.rfind("description", 0) == 0 ? "" : line) << '\n';
    }
    const std::size_t writesBefore = chip.BulkOutTransfers(0).size();
    const Result good = Run({"--board", path, "probe"});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_NE(good.out.find("\n8 nets passed, 0 failed\n"), std::string::npos) << good.out;
    // Each exchange is 0x80 dl Dl 0x82 dh Dh ...: GPIOL7 (bit 7 of Dl) never an output.
    const auto transfers = chip.BulkOutTransfers(0);
    int exchanges = 0;
    for (std::size_t t = writesBefore; t < transfers.size(); ++t) {
        const auto& bytes = transfers[t];
        for (std::size_t i = 0; i + 5 < bytes.size(); ++i) {
            if (bytes[i] != 0x80 || bytes[i + 3] != 0x82)
                continue;
            ++exchanges;
            EXPECT_EQ(bytes[i + 2] & 0x80, 0) << "transfer " << t;
        }
    }
    EXPECT_GT(exchanges, 20);

    sim::CBoard cut;
    for (int bit = 0; bit < 8; ++bit)
        if (bit != 5)
            cut.Wire(bit, 8 + bit);
    chip.SetBoard(0, cut);
    const Result open = Run({"--board", path, "probe"});
    EXPECT_EQ(open.status, 3);
    EXPECT_NE(open.out.find("LOOP5: L5 does not reach H5"), std::string::npos) << open.out;
    EXPECT_NE(open.out.find("\n7 nets passed, 1 failed\n"), std::string::npos) << open.out;

    sim::CBoard shorted;
    shorted.Loopback();
    shorted.Wire(0, 1);
    chip.SetBoard(0, shorted);
    const Result both = Run({"--board", path, "probe", "SCL"});
    EXPECT_EQ(both.status, 3);
    EXPECT_NE(both.out.find("SCL: L0 reaches L1 (SDA), which is not probed: not joined on the board"), std::string::npos)
        << both.out;
    EXPECT_EQ(chip.Outputs(0), 0u);
    std::filesystem::remove(path);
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

TEST_F(CliOverUsb, TwinsWithOneSerialNumberAreToldApartByTheirPlaceOnTheBus)
{
    // Blank EEPROMs: nothing in the texts tells the two boards apart.
    CEmulatedFtdi& first = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "SAME"});
    CEmulatedFtdi& second = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "SAME"});
    // libusb chooses the order of the list; the board plugged in first sits at 1-1.
    const std::string listed = Run({"detect"}).out;
    const bool firstIsIndex0 = listed.starts_with("0\t\"Single RS232-HS\"\tserial=SAME\tchip=FT232H\tusb=1-1\t");
    ASSERT_NE(listed.find("usb=1-2"), std::string::npos) << listed;
    const CEmulatedFtdi* index0 = firstIsIndex0 ? &first : &second;
    const CEmulatedFtdi* index1 = firstIsIndex0 ? &second : &first;
    struct Case {
        const char* device;
        const CEmulatedFtdi* board;
    };
    const Case cases[] = {{"0", index0}, {"1", index1}, {"usb:1-1", &first}, {"usb:1-2", &second}};
    // Each case drives a pin of its own; an open resets the board it opens, and the other keeps
    // what it was last told.
    std::map<const CEmulatedFtdi*, std::uint16_t> outputs = {{&first, 0}, {&second, 0}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.device);
        const Result set = Run({"set", "--hold-period=0", "-d", c.device, "L" + std::to_string(i + 1) + "=1"});
        ASSERT_EQ(set.status, 0) << set.err;
        outputs[c.board] = static_cast<std::uint16_t>(1u << (i + 1));
        EXPECT_EQ(first.Outputs(0), outputs[&first]);
        EXPECT_EQ(second.Outputs(0), outputs[&second]);
    }
    const Result bySerial = Run({"get", "-d", "serial:SAME"});
    EXPECT_EQ(bySerial.status, 4);
    EXPECT_NE(bySerial.err.find("choose one by index or usb:BUS-PORT:"), std::string::npos) << bySerial.err;
}

TEST_F(CliOverUsb, MonReadsTheInitialStateAndEndsAfterItsIdleTimeOut)
{
    m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    const Result idle = Run({"mon", "--idle-timeout", "100ms", "-I", "H0"});
    EXPECT_EQ(idle.status, 0) << idle.err;
    EXPECT_EQ(idle.out, "\"H0\"=active\n");
}

// A held set reads the pins back while it holds, so pulling the board out ends it with the
// driver's failure and a line that says so, instead of holding on to nothing with status 0.
TEST_F(CliOverUsb, AHeldSetEndsWhenTheDeviceIsPulledOut)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    Result held;
    std::atomic<bool> done = false;
    std::thread program([&] {
        held = Run({"set", "L0=1"});
        done = true;
    });
    const auto until = [&](auto condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    };
    EXPECT_TRUE(until([&] { return done || chip.Outputs(0) == 0x1u; })) << "L0 never became an output";
    m_testbed->Unplug(chip);
    const bool ended = until([&] { return done.load(); });
    if (!ended)
        cli::RequestStop();  // the hold did not notice; end it so that the test can fail
    program.join();
    cli::ClearStop();
    EXPECT_TRUE(ended) << "the hold went on after the device was pulled out";
    EXPECT_EQ(held.status, 1);
    EXPECT_NE(held.err.find(" : FT_IO_ERROR (Sta=4)\n"), std::string::npos) << held.err;
    EXPECT_NE(held.err.find("pinvane-cli: the device is no longer listed: it was probably unplugged\n"), std::string::npos)
        << held.err;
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

namespace {

// Capture through libftdi1 and libusb: the emulated chip's MPSSE in clock time, a 1 kHz square
// on GPIOL2; the .sr holds every sample and sigrok reads the wave from it.
TEST_F(CliOverUsb, CaptureStreamsTheEmulatedChipsSamplesToASigrokSession)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "FT1"});
    sim::CBoard board;
    board.SquareWaveNanos(2, 1'000'000);
    chip.SetBoard(0, board);
    chip.SetTiming(0, sim::MpsseTiming{});
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pinvane-usb-capture-" + std::to_string(::getpid()) + ".sr")).string();
    const Result r = Run({"capture", "--json", "--rate", "100k", "--samples", "20000", "L2", "-o", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"samples\":20000"), std::string::npos) << r.out;
    std::string show;
    if (std::FILE* pipe = ::popen(("sigrok-cli -i '" + path + "' -O bits:width=0 -C GPIOL2 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            show.append(buffer, n);
        ::pclose(pipe);
    }
    std::string bits;
    for (const char ch : show.substr(show.find("GPIOL2:") + 7))
        if (ch == '0' || ch == '1')
            bits += ch;
    // Every sample, and as many more of the last level as the stalls lasted (real time here).
    ASSERT_GE(bits.size(), 20000u) << show.substr(0, 300);
    // Runs of 50 samples: 0.5 ms at 100 k samples/s.
    EXPECT_NE(bits.find(std::string(50, '1')), std::string::npos);
    EXPECT_NE(bits.find(std::string(50, '0')), std::string::npos);
    std::filesystem::remove(path);
    EXPECT_EQ(chip.Outputs(0), 0u) << "capture drives nothing";
}

bool Requested(const CEmulatedFtdi& chip, std::uint8_t request, std::uint16_t value)
{
    for (const VendorRequest& r : chip.VendorRequests())
        if (r.request == request && r.value == value)
            return true;
    return false;
}

}  // namespace

// The FT232R (full speed, no MPSSE): its data pins in asynchronous bit-bang, written by bulk
// bytes and read by READ_PINS; its CBUS pins by the bit mode's mask alone.
TEST_F(CliOverUsb, Ft232rBitBangAndCbusThroughLibftdi)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft232r(), {.product = "FT232R USB UART", .serial = "R1"});
    chip.SetEeprom(*sim::EepromPreset("FT232R", "typical"));  // CBUS0-1 I/O
    EXPECT_EQ(Run({"detect"}).out,
              "0\t\"FT232R USB UART\"\tserial=R1\tchip=FT232R\tport=bitbang8\tpins=8\tusb=1-1\taccess=yes\n");
    const Result set = Run({"set", "--hold-period=0", "TXD=0", "RXD=1"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(chip.BitMode(0), 0x01);
    EXPECT_TRUE(Requested(chip, 0x0B, 0x0103));  // SET_BITMODE: async bit-bang, D0 and D1 outputs
    EXPECT_EQ(chip.BulkOutTransfers(0).back(), (std::vector<std::uint8_t>{0x02}));
    // The levels come back by READ_PINS: the output reads its own level, the input its pull-up.
    const Result read = Run({"run", "-"}, "set TXD=0\nexpect TXD=0 RXD=1 RI=1\n");
    EXPECT_EQ(read.status, 0) << read.out << read.err;
    EXPECT_EQ(Run({"get", "H0"}).status, 2);

    const Result cbus = Run({"run", "--cbus", "-"}, "set CBUS0=0\nexpect CBUS0=0 CBUS1=1\n");
    EXPECT_EQ(cbus.status, 0) << cbus.out << cbus.err;
    EXPECT_EQ(chip.BitMode(0), 0x20);
    EXPECT_TRUE(Requested(chip, 0x0B, 0x2010));  // CBUS bit-bang: CBUS0 an output, driven low
}

// libftdi itself reads the EEPROM word by word (0x90): its functions decoded for the port in
// use, and a blank or badly summed one said to be so. Nothing is written, and only the CBUS
// pins it sets up as I/O are driven.
TEST_F(CliOverUsb, EepromThroughLibftdiValidBlankAndBadlySummed)
{
    CEmulatedFtdi& r = m_testbed->Plug(EmulatedChip::Ft232r(), {.product = "FT232R USB UART", .serial = "R1"});
    CEmulatedFtdi& h = m_testbed->Plug(EmulatedChip::Ft232h(), {.product = "Single RS232-HS", .serial = "H1"});
    r.SetEeprom(*sim::EepromPreset("FT232R", "typical"));
    h.SetEeprom(*sim::EepromPreset("FT232H", "typical"));
    const Result typical = Run({"info", "--eeprom", "-d", "FT232R USB UART"});
    EXPECT_EQ(typical.status, 0) << typical.err;
    EXPECT_NE(typical.out.find("EEPROM 128 bytes, checksum good:\n\tCBUS0: IOMODE - I/O mode: a GPIO in CBUS bit-bang\n"),
              std::string::npos)
        << typical.out;
    EXPECT_NE(typical.out.find("\tCBUS2: TXLED# - an LED output, not a GPIO\n"), std::string::npos);
    const Result cbus = Run({"info", "--eeprom", "--cbus", "-d", "Single RS232-HS"});
    EXPECT_NE(cbus.out.find("EEPROM 256 bytes, checksum good:"), std::string::npos) << cbus.out << cbus.err;
    EXPECT_NE(cbus.out.find("\tACBUS8: CLK30 - a clock output, not a GPIO\n"), std::string::npos);
    for (CEmulatedFtdi* chip : {&r, &h})
        for (const VendorRequest& request : chip->VendorRequests())
            EXPECT_TRUE(request.request != 0x91 && request.request != 0x92) << "an EEPROM write or erase";

    const Result refused = Run({"set", "--cbus", "--hold-period=0", "-d", "FT232R USB UART", "CBUS3=1"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("CBUS3 cannot be driven"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("RXLED#"), std::string::npos) << refused.err;

    r.SetEeprom(*sim::EepromPreset("FT232R", "bad-checksum"));
    h.SetEeprom({});  // every word reads 0xFFFF: libftdi takes its size for -1
    const Result bad = Run({"info", "--eeprom", "--json", "-d", "FT232R USB UART"});
    EXPECT_EQ(bad.status, 0) << bad.err;
    EXPECT_NE(bad.out.find("\"eeprom\":\"bad_checksum\""), std::string::npos) << bad.out;
    const Result blank = Run({"info", "--eeprom", "-d", "Single RS232-HS"});
    EXPECT_EQ(blank.status, 0) << blank.err;
    EXPECT_NE(blank.out.find("EEPROM blank (every byte 0xFF): the chip runs on its defaults, and no CBUS pin is I/O:\n"),
              std::string::npos)
        << blank.out;
    EXPECT_EQ(blank.err, "");  // libftdi's own decoder, which prints, is not used
    const Result none = Run({"set", "--cbus", "--hold-period=0", "-d", "Single RS232-HS", "ACBUS9=1"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("the EEPROM is blank"), std::string::npos) << none.err;
}

// The FT4232H: A and B an 8-pin MPSSE without 0x82/0x83, C and D bit-bang.
TEST_F(CliOverUsb, Ft4232hPortsThroughLibftdi)
{
    CEmulatedFtdi& chip = m_testbed->Plug(EmulatedChip::Ft4232h(), {.product = "Quad RS232-HS", .serial = "Q"});
    const Result listed = Run({"detect"});
    EXPECT_NE(listed.out.find("\"Quad RS232-HS B\"\tserial=QB\tchip=FT4232H\tport=mpsse8\tpins=8"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\"Quad RS232-HS D\"\tserial=QD\tchip=FT4232H\tport=bitbang8\tpins=8"), std::string::npos);
    const Result a = Run({"get", "--numeric", "-d", "Quad RS232-HS A", "L0", "L7"});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, "1 1\n");
    EXPECT_EQ(chip.BulkOutTransfers(0).back(), (std::vector<std::uint8_t>{0x80, 0x00, 0x00, 0x81, 0x87}));
    EXPECT_EQ(Run({"get", "-d", "Quad RS232-HS A", "H0"}).status, 2);
    const Result c = Run({"set", "--hold-period=0", "-d", "Quad RS232-HS C", "CDBUS5=1"});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(chip.BitMode(2), 0x01);
    EXPECT_EQ(chip.BulkOutTransfers(2).back(), (std::vector<std::uint8_t>{0x20}));
}

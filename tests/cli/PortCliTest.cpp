// Every kind of port through the verbs, on the simulated chip: the pins each port has, the
// names it takes and refuses, and the levels driven and read.
#include "CliFixture.h"
#include "tests/support/VcdReader.h"

#include <fstream>
#include <iterator>

namespace {

TEST_F(Cli, BitBangPortsDriveAndReadTheirDataPins)
{
    // FT232R: TXD (D0) wired to RXD (D1); FT4232H C: CDBUS2 wired to CDBUS3.
    Use(sim::Bench().Ft232r("Uart", "U1").Wire("TXD", "RXD").Ft4232h("Quad", "Q1").Interface(2).Wire("CDBUS2", "CDBUS3"));
    const Result uart = Run({"run", "-d", "Uart", "-"}, "set D0=1\nexpect RXD=1\nset TXD=0\nexpect D1=0\n");
    EXPECT_EQ(uart.status, 0) << uart.err;
    EXPECT_EQ(sim->Device(0).Port().Mode(), 0x01);  // asynchronous bit-bang
    const Result quad = Run({"probe", "-d", "Quad C", "L2", "L3", "L4"});
    EXPECT_EQ(Lines(quad.out), (std::vector<std::string>{"pin  chip    result     with", "L2   CDBUS2  tied       L3",
                                                         "L3   CDBUS3  tied       L2", "L4   CDBUS4  ok"}));
    // All eight pins of a bit-bang port when none is named.
    EXPECT_EQ(Run({"get", "-d", "Uart", "--numeric"}).out, "1 1 1 1 1 1 1 1\n");
}

TEST_F(Cli, APinThePortLacksIsAUsageErrorNamingThePortsPins)
{
    Use(sim::Bench().Ft4232h("Quad", "Q1").Ft232r("Uart", "U1").Ft232h("Single", "S1").Chip("FT2232D", "Dual", "D1"));
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"get", "-d", "Quad A", "H0"}, "unknown pin 'H0' (FT4232H A has no high byte; L0-L7, ADBUS0-7)"},
        {{"set", "-d", "Quad B", "BCBUS1=1"}, "unknown pin 'BCBUS1' (FT4232H B has no high byte; L0-L7, BDBUS0-7)"},
        {{"set", "-d", "Uart", "--hold-period=0", "H0=1"},
         "unknown pin 'H0' (FT232R has no MPSSE: its bit-bang port is 8 pins; L0-L7, D0-7 (TXD RXD RTS# CTS# DTR# DSR# DCD# "
         "RI#))"},
        {{"set", "--cbus", "-d", "Uart", "--hold-period=0", "D0=1"}, "unknown pin 'D0' (L0-L3, CBUS0, CBUS1, CBUS2, CBUS3)"},
        {{"get", "-d", "Uart", "CBUS1"},
         "unknown pin 'CBUS1' (CBUS1 is a pin of the CBUS bit-bang port, not of this one (--cbus); L0-L7, D0-7 (TXD RXD RTS# "
         "CTS# DTR# DSR# DCD# RI#))"},
        // No port has it: the names of every kind, before any device is looked for.
        {{"get", "--cbus", "-d", "Uart", "CBUS4"},
         "unknown pin 'CBUS4' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7, BDBUS0-7, BCBUS0-7, 0-15; other ports: CDBUS0-7, "
         "DDBUS0-7, D0-D7, CBUS0-3)"},
        {{"get", "-d", "Uart", "ADBUS0"}, "unknown pin 'ADBUS0' (L0-L7, D0-7 (TXD RXD RTS# CTS# DTR# DSR# DCD# RI#))"},
        {{"get", "-d", "Dual A", "ACBUS4"},
         "unknown pin 'ACBUS4' (FT2232D A has ACBUS0-3 only; L0-L7, H0-H3, ADBUS0-7, ACBUS0-3)"},
        {{"get", "-d", "Single", "ACBUS8"},
         "unknown pin 'ACBUS8' (ACBUS8 is no MPSSE pin: only CBUS bit-bang reaches it, which leaves the MPSSE and drops its "
         "outputs (--cbus); L0-L7, H0-H7, ADBUS0-7, ACBUS0-7)"},
        {{"get", "--cbus", "-d", "Quad A"}, "FT4232H A has no CBUS bit-bang port (FT232R, FT-X and FT232H have one)"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.err, "pinvane-cli: " + c.error + "\n");
        for (std::size_t i = 0; i < sim->DeviceCount(); ++i)
            EXPECT_FALSE(sim->Device(i).IsOpen());
    }
    // A script's steps name them too, with the file and line.
    const Result script = Run({"run", "-d", "Uart", "-"}, "get D0\ntoggle H1\n");
    EXPECT_EQ(script.status, 2);
    EXPECT_EQ(script.err, "pinvane-cli: -:2: unknown pin 'H1' (FT232R has no MPSSE: its bit-bang port is 8 pins; L0-L7, D0-7 "
                          "(TXD RXD RTS# CTS# DTR# DSR# DCD# RI#))\n");
}

// A recording has wires for the pins the port has and no others (a level on a pin that is not
// there was never read); the run's first object and the JUnit properties name the port's kind.
TEST_F(Cli, RecordingsAndReportsCarryThePortsPinsAndKind)
{
    Use(sim::Bench().Ft232r("Uart", "U1").EepromPreset("typical").Ft4232h("Quad", "Q1").Ft232h("Single", "S1"));
    struct Case {
        std::vector<std::string> args;
        const char* kind;
        int wires;          // pins recorded
        const char* first;  // the first pin wire
    };
    const Case cases[] = {
        {{"-d", "Uart"}, "bitbang8", 8, "GPIOL0"},   {{"-d", "Uart", "--cbus"}, "cbus4", 4, "GPIOL0"},
        {{"-d", "Quad C"}, "bitbang8", 8, "GPIOL0"}, {{"-d", "Quad A"}, "mpsse8", 8, "GPIOL0"},
        {{"-d", "Single"}, "mpsse16", 16, "GPIOL0"},
    };
    const std::string vcd = ScratchPath("pinvane-cli-port.vcd").string();
    const std::string xml = ScratchPath("pinvane-cli-port.xml").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "run", "--vcd", vcd, "--junit", xml, "-"});
        const Result r = Run(args, "set L0=1\nexpect L0=1\nset L0=in\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Objects(r.out).front()["device"]["port"], c.kind);
        const VcdFile file = ReadVcd(vcd);
        ASSERT_EQ(file.error, "");
        std::vector<std::string> pins;
        for (const std::string& name : file.names)
            if (name != "open" && name != "gap" && !name.ends_with("_dir") && !name.ends_with("_drive"))
                pins.push_back(name);
        EXPECT_EQ(pins.size(), static_cast<std::size_t>(c.wires));
        ASSERT_FALSE(pins.empty());
        EXPECT_EQ(pins.front(), c.first);
        EXPECT_EQ(file.names.size(), 2u + 3u * static_cast<std::size_t>(c.wires));
        std::ifstream in(xml);
        const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(vcd);
        std::filesystem::remove(xml);
        EXPECT_NE(report.find("<property name=\"device.port\" value=\"" + std::string(c.kind) + "\"/>"), std::string::npos)
            << report;
    }
}

// Capture reads both groups with 0x81 0x83 and spaces its samples with the H chips' clock-only
// commands: a port without them is refused before any file or device is touched, rather than
// turn bad-command answers into samples.
TEST_F(Cli, CaptureRefusesPortsWithoutBothGroupsAndTheClockCommands)
{
    Use(sim::Bench().Ft4232h("Quad", "Q1").Chip("FT2232D", "Dual", "D1").Ft232r("Uart", "U1"));
    const std::string path = ScratchPath("pinvane-cli-port-capture").string() + ".vcd";
    const struct {
        const char* device;
        std::string err;
    } cases[] = {
        {"Quad A", "capture reads both pin groups (0x81 0x83), and FT4232H A has no high byte: 0x83 is no command there"},
        {"Dual A",
         "capture spaces its samples with the clock-only commands 0x8E and 0x8F, which FT2232D A's MPSSE lacks (FT232H and "
         "FT2232H have them)"},
        {"Quad C", "capture needs an MPSSE, which FT4232H C has not"},
        {"Uart", "capture needs an MPSSE, which FT232R has not"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"capture", "-d", c.device, "--samples", "5", "-o", path});
        EXPECT_EQ(r.status, 2) << c.device;
        EXPECT_EQ(r.err, "pinvane-cli: " + c.err + "\n");
        EXPECT_FALSE(std::filesystem::exists(path));
        for (std::size_t i = 0; i < sim->DeviceCount(); ++i)
            EXPECT_FALSE(sim->Device(i).IsOpen());
    }
}

TEST_F(Cli, NarrowMpssePortsExchangeOnlyThePinsTheyHave)
{
    Use(sim::Bench().Ft4232h("Quad", "Q1").Wire("ADBUS0", "ADBUS7").Chip("FT2232D", "Dual", "D1").Wire("ADBUS1", "ACBUS3"));
    // The 8-pin port sends no 0x82/0x83: the simulated FT4232H would answer them as bad
    // commands, which would spoil the exchange.
    EXPECT_EQ(Run({"run", "-d", "Quad A", "-"}, "set L0=0\nexpect L7=0\nset L0=1\nexpect ADBUS7=1\n").status, 0);
    EXPECT_EQ(Run({"run", "-d", "Dual A", "-"}, "set L1=0\nexpect H3=0\n").status, 0);
    EXPECT_EQ(Run({"get", "-d", "Quad A", "--numeric"}).out, "1 1 1 1 1 1 1 1\n");
}

TEST_F(Cli, CbusPortDrivesTheNibbleThroughTheBitModeMask)
{
    // The FT232R's CBUS0 is wired to CBUS1 on the simulated board; its EEPROM sets both up as I/O.
    Use(sim::Bench().Ft232r("Uart", "U1").EepromPreset("typical").Wire("CBUS0", "CBUS1"));
    const Result r = Run({"run", "--cbus", "-d", "Uart", "-"}, "set CBUS0=0\nexpect CBUS1=0\nset L0=1\nexpect L1=1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sim->Device(0).Port().Mode(), 0x20);
    EXPECT_EQ(Run({"get", "--cbus", "-d", "Uart", "CBUS4"}).status, 2);
}

// Only the CBUS pins the EEPROM sets up as I/O are driven; the others, and every pin when the
// EEPROM says nothing the chip takes or cannot be read, are refused before anything is driven,
// naming why. Reading them is harmless and works.
TEST_F(Cli, CbusPinsThatAreNoIoInTheEepromAreRefusedNamingWhy)
{
    const auto head = [](const char* pin) {
        return "pinvane-cli: " + std::string(pin) +
               " cannot be driven: only the pins the EEPROM sets up as I/O drive in CBUS bit-bang, and ";
    };
    const std::string defaults = ": the chip runs on its defaults, which set up no pin as I/O\n";
    struct Case {
        const char* eeprom;
        bool failRead;
        std::string error;
    };
    const Case cases[] = {
        {"typical", false, head("CBUS2") + "its function there is TXLED# - an LED output, not a GPIO (I/O: CBUS0, CBUS1)\n"},
        {"blank", false, head("CBUS0") + "the EEPROM is blank" + defaults},
        {"bad-checksum", false, head("CBUS0") + "the EEPROM's checksum is bad" + defaults},
        {"none", false, head("CBUS0") + "the chip has no EEPROM" + defaults},
        {"typical", true, head("CBUS0") + "the EEPROM could not be read (FT_ReadEE : FT_IO_ERROR (Sta=4))\n"},
    };
    for (const Case& c : cases) {
        sim::Bench bench;
        bench.Ft232r("Uart", "U1").EepromPreset(c.eeprom);
        if (c.failRead)
            bench.Fail("FT_ReadEE", FT_IO_ERROR, 1, true);
        Use(bench);
        const Result set = Run({"set", "--cbus", "--hold-period=0", "-d", "Uart", "CBUS0=1", "CBUS2=1"});
        EXPECT_EQ(set.status, 2) << c.eeprom;
        EXPECT_EQ(set.err, c.error);
        const Result script = Run({"run", "--cbus", "-d", "Uart", "-"}, "get CBUS2\nset CBUS2=0\n");
        EXPECT_EQ(script.status, 2);
        EXPECT_NE(script.err.find("-:2: CBUS2 cannot be driven"), std::string::npos) << script.err;
        const Result read = Run({"get", "--cbus", "--numeric", "-d", "Uart", "CBUS2", "CBUS3"});
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, "1 1\n");
    }
    // probe of all pins takes the I/O ones and names the others; named ones are refused.
    Use(sim::Bench().Ft232r("Uart", "U1").EepromPreset("typical").Wire("CBUS0", "CBUS1"));
    const Result probe = Run({"probe", "--cbus", "-d", "Uart"});
    EXPECT_EQ(probe.status, 3);  // CBUS0 and CBUS1 tied
    EXPECT_EQ(probe.err, "pinvane-cli: probe leaves out CBUS2, CBUS3: not I/O in the EEPROM (info --eeprom --cbus)\n");
    EXPECT_EQ(Run({"probe", "--cbus", "-d", "Uart", "CBUS3"}).status, 2);
}

TEST_F(Cli, InfoEepromSaysWhatTheChipsEepromDoesToItsPins)
{
    Use(sim::Bench().Ft232r("Uart", "U1").EepromPreset("typical").Ft232h("Single", "S1").EepromPreset("typical"));
    const Result uart = Run({"info", "--eeprom", "-d", "Uart"});
    ASSERT_EQ(uart.status, 0) << uart.err;
    const std::vector<std::string> lines = Lines(uart.out);
    ASSERT_EQ(lines.size(), 11u + 1u + 5u + 2u + 8u);
    EXPECT_EQ(lines[11], "EEPROM 128 bytes, checksum good:");
    EXPECT_EQ(lines[12], "\tCBUS0: IOMODE - I/O mode: a GPIO in CBUS bit-bang");
    EXPECT_EQ(lines[14], "\tCBUS2: TXLED# - an LED output, not a GPIO");
    EXPECT_EQ(lines[19], "\t0x00: 00 00 03 04 01 60 00 06 80 2D 08 00 00 00 00 00");
    EXPECT_FALSE(sim->Device(0).IsOpen());
    EXPECT_EQ(sim->Device(0).Port().Mode(), 0x00);  // opened for the read alone: no bit mode set

    // The mode in use: ACBUS5 is GPIOH5 in MPSSE, I/O in CBUS bit-bang; ACBUS8 a clock in both.
    const std::vector<json> mpsse = Objects(Run({"info", "--eeprom", "--json", "-d", "Single"}).out);
    const std::vector<json> cbus = Objects(Run({"info", "--eeprom", "--cbus", "--json", "-d", "Single"}).out);
    ASSERT_FALSE(mpsse.empty());
    ASSERT_FALSE(cbus.empty());
    const json& m = mpsse.back();
    EXPECT_EQ(m["eeprom"], "valid");
    EXPECT_EQ(m["cbus_io"], json::parse(R"(["ACBUS5","ACBUS6","ACBUS9"])"));
    EXPECT_EQ(m["functions"][5]["function"], "GPIOH5 in MPSSE (outside it: IOMODE)");
    EXPECT_EQ(cbus.back()["functions"][5]["function"], "IOMODE - I/O mode: a GPIO in CBUS bit-bang");
    EXPECT_EQ(m["functions"][8]["function"],
              "CLK30 - a clock output, not a GPIO; not an MPSSE pin: only CBUS bit-bang reaches it");
    // The drive bytes raw beside libftdi's reading of them.
    EXPECT_NE(m["settings"].dump().find("drive, raw 0x0C=0x01 0x0D=0x00; libftdi: ACBUS 8 mA"), std::string::npos)
        << m["settings"].dump();
    EXPECT_EQ(m["raw"].get<std::string>().size(), 512u);
}

// What was found is said plainly and is status 0; a read that fails is a driver failure that
// names the call, never taken for a blank EEPROM.
TEST_F(Cli, InfoEepromStatesBlankBadAndMissingOnesAndFailsOnAFailedRead)
{
    struct Case {
        const char* eeprom;
        bool failRead;
        int status;
        std::string state;
        std::string summary;
    };
    const Case cases[] = {
        {"blank", false, 0, "blank", "EEPROM blank (every byte 0xFF): the chip runs on its defaults, and no CBUS pin is I/O"},
        {"bad-checksum", false, 0, "bad_checksum", "EEPROM checksum bad (stored 0xEC4C, computed 0xEC4D): the chip takes it"},
        {"none", false, 0, "none", "no EEPROM (the driver says FT_EEPROM_NOT_PRESENT): the chip runs on its defaults"},
        {"typical", true, 1, "", "pinvane-cli: FT_ReadEE : FT_IO_ERROR (Sta=4)"},
    };
    for (const Case& c : cases) {
        sim::Bench bench;
        bench.Ft232r("Uart", "U1").EepromPreset(c.eeprom);
        if (c.failRead)
            bench.Fail("FT_ReadEE", FT_IO_ERROR);
        Use(bench);
        const Result text = Run({"info", "--eeprom", "-d", "Uart"});
        EXPECT_EQ(text.status, c.status) << c.eeprom;
        if (c.status != 0) {
            EXPECT_EQ(text.out, "");  // nothing printed that could pass for a report
            EXPECT_EQ(text.err, c.summary + "\n");
            continue;
        }
        EXPECT_NE(text.out.find("\n" + c.summary), std::string::npos) << text.out;
        const std::vector<json> objects = Objects(Run({"info", "--eeprom", "--json", "-d", "Uart"}).out);
        ASSERT_FALSE(objects.empty());
        EXPECT_EQ(objects.back()["eeprom"], c.state);
        EXPECT_EQ(objects.back()["functions"], json::array());
        EXPECT_EQ(objects.back()["cbus_io"], json::array());
    }
}

TEST_F(Cli, InfoAndJsonCarryThePortKind)
{
    Use(sim::Bench().Ft232r("Uart", "U1").Ft4232h("Quad", "Q1"));
    const std::vector<std::string> info = Lines(Run({"info", "-d", "Uart"}).out);
    ASSERT_EQ(info.size(), 11u);
    EXPECT_EQ(info[0], "\"Uart\" FT232R - bitbang8 port, 8 pins:");
    EXPECT_EQ(info[1], "\tGPIOL (D0-7): 8 pins, each an input or an output (bit-bang, no MPSSE)");
    EXPECT_EQ(info[2], "\tGPIOH: none: FT232R has no MPSSE: its bit-bang port is 8 pins");
    EXPECT_EQ(info[4], "\tpin  1:\tL1\tD1\tinput/output\tRXD");
    const std::vector<json> quad = Objects(Run({"info", "--json", "-d", "Quad D"}).out);
    ASSERT_FALSE(quad.empty());
    EXPECT_EQ(quad[0], json::parse(R"({"port":"bitbang8","label":"FT4232H D","pins":8})"));
    const std::vector<json> listed = Objects(Run({"detect", "--json"}).out);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0]["port"], "bitbang8");
    EXPECT_EQ(listed[1]["port"], "mpsse8");
    EXPECT_EQ(listed[3]["port"], "bitbang8");

    // Where a user looks for an FT232H's ACBUS8 and ACBUS9, info says how they are reached, and
    // what that costs.
    Use(sim::Bench().Ft232h("Single", "S1"));
    EXPECT_EQ(Lines(Run({"info"}).out).at(2), "\tGPIOH (ACBUS0-7): 8 pins, each an input or an output; ACBUS8 and ACBUS9 are "
                                              "no MPSSE pins: only CBUS bit-bang (--cbus) reaches them, which leaves the "
                                              "MPSSE and drops its outputs");
    EXPECT_EQ(Lines(Run({"info", "--cbus"}).out).at(1),
              "\tGPIOL: 4 pins, each an input or an output (CBUS bit-bang: only the pins the EEPROM sets up as I/O drive); "
              "it leaves the MPSSE, so ACBUS0-7 drop their outputs");
}

}  // namespace

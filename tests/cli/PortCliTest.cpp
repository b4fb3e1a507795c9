// Every kind of port through the verbs, on the simulated chip: the pins each port has, the
// names it takes and refuses, and the levels driven and read.
#include "CliFixture.h"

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
        {{"set", "-d", "Quad B", "BCBUS1=1"}, "unknown pin 'BCBUS1' (FT4232H B has no high byte)"},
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
    // The FT232R's CBUS0 is wired to CBUS1 on the simulated board.
    Use(sim::Bench().Ft232r("Uart", "U1").Wire("CBUS0", "CBUS1"));
    const Result r = Run({"run", "--cbus", "-d", "Uart", "-"}, "set CBUS0=0\nexpect CBUS1=0\nset L0=1\nexpect L1=1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sim->Device(0).Port().Mode(), 0x20);
    EXPECT_EQ(Run({"get", "--cbus", "-d", "Uart", "CBUS4"}).status, 2);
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
}

}  // namespace

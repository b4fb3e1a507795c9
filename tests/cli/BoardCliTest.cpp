// pinvane-cli with a board file: net names wherever pin names go, active-low pins, pins left
// alone, the device the file names, and the board files kept per serial.
#include "CliFixture.h"
#include "tests/support/VcdReader.h"

#include <fstream>

namespace {

// The loopback board: L0-H0 SCL, L1-H1 SDA, L2-H2 RESET_N (active-low), L7-H7 PWR_EN (L7 left alone).
const char* const kLoopbackBoard = R"([device]
serial = "LB1"
[pins]
L0 = { net = "SCL", direction = "out" }
H0 = { net = "SCL" }
L1 = { net = "SDA", direction = "out" }
H1 = { net = "SDA" }
L2 = { net = "RESET_N", direction = "out", active_low = true }
H2 = { net = "RESET_N", active_low = true }
L7 = { net = "PWR_EN", leave_alone = true }
H7 = { net = "PWR_EN" }
)";

// Tests that take a board file share this fixture. The inherited SetUp removes the scratch folder
// and also names it as the folder of board files kept per serial, so the name a test gives a file
// matters: one called after a listed serial is picked up without --board, as a later test shows
// with LB1.toml.
class BoardCli : public Cli {
protected:
    // Writes a board file into the test's folder and returns its full path for --board. A second
    // call with the same name replaces the first text, which the loops over faulty files rely on.
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned.
    std::string Write(const std::string& name, const std::string& text)
    {
        // SetUp leaves no folder behind, and an ofstream does not create one, so the first write
        // would silently produce nothing without this.
        std::filesystem::create_directories(boards);
        const std::filesystem::path path = boards / name;
        std::ofstream(path) << text;
        return path.string();
    }

    // The direction bits of the simulated chip, read past the command line: L0-L7 are bits 0-7 and
    // H0-H7 bits 8-15, a set bit meaning output. Use() replaces the simulator, so the value
    // belongs to the latest bench.
    std::uint16_t Outputs() { return sim->Device(0).Port().Processor().Outputs(); }
    std::uint16_t Data() { return sim->Device(0).Port().Processor().Data(); }
};

// The name the user typed is quoted first and its counterpart follows in parentheses: asking for
// SDA prints the pin after it, asking for H1 prints the net after it, and L5, which the file does
// not name, stands alone.
TEST_F(BoardCli, NetNamesStandForPinsAndArePrintedBesideThem)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback());
    const std::string board = "--board=" + Write("loop.toml", kLoopbackBoard);
    EXPECT_EQ(Run({board, "get", "SDA", "H1", "L5"}).out, "\"SDA\"(L1)=active \"H1\"(SDA)=active \"L5\"=active\n");
    const std::vector<json> read = Objects(Run({board, "--json", "get", "SDA", "L5"}).out);
    ASSERT_EQ(read.size(), 1u);
    // JSON keys the levels by pin even when a net was asked for. The net goes into a map of its
    // own, which leaves out pins without one, such as L5.
    EXPECT_EQ(read[0]["pins"], json::parse(R"({"L1":1,"L5":1})"));
    EXPECT_EQ(read[0]["nets"], json::parse(R"({"L1":"SDA"})"));

    // A net of several pins stands for its output; SCL is L0.
    const Result run = Run({board, "run", "-"}, "set SCL=0 SDA=1\nexpect H0=0 SDA=0\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(StepText(run.out), "line 2: SDA(L1) reads high, expected low (driven high)\n");
    const std::vector<json> steps = Objects(Run({board, "--json", "run", "-"}, "set SCL=1\nexpect H0=0\n").out);
    // The board, the set, the expect and the result, so index 2 is the expect. H0 is reported as
    // an input although its net is driven, because the driving end is L0.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[2]["differs"], json::parse(R"([{"pin":"H0","net":"SCL","expected":0,"read":1,"driven":"in"}])"));

    const std::vector<std::string> info = Lines(Run({board, "info"}).out);
    // Three lines come before the pins and 16 pins follow, which makes 19. Pin n is therefore at
    // index n + 3: pin 2 at 5, pin 7 at 10.
    ASSERT_EQ(info.size(), 19u);
    EXPECT_EQ(info[5], "\tpin  2:\tL2\tADBUS2\tinput/output\t\"RESET_N\"\tactive-low output");
    EXPECT_EQ(info[10], "\tpin  7:\tL7\tADBUS7\tinput/output\t\"PWR_EN\"\tleave-alone");
    EXPECT_EQ(info[6], "\tpin  3:\tL3\tADBUS3\tinput/output");

    // A net that no pin alone drives must be named by its pins.
    const Result twoEnds = Run({board, "set", "PWR_EN=1"});
    // Neither L7 nor H7 carries direction = "out", so there is no single pin to stand for the net
    // and the command is refused with status 2 instead of picking one.
    EXPECT_EQ(twoEnds.status, 2);
    EXPECT_EQ(twoEnds.err, "pinvane-cli: net PWR_EN joins L7, H7 and none alone is its output (direction = \"out\"); "
                           "name one of the pins\n");
    const Result unknown = Run({board, "get", "SDX"});
    EXPECT_EQ(unknown.err, "pinvane-cli: unknown pin 'SDX' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7, or a net of the board file)\n");
}

// A board file for a bit-bang or CBUS port names its pins by the chip's names, and one that
// names a pin the port lacks is refused as the command line refuses it, with the port's names.
TEST_F(BoardCli, BoardFilesOfOtherPortsNameTheirPinsAndAreRefusedWithThePortsNames)
{
    // The TXD-RXD wire is what lets the later probe pass: TXD is L0, and D1 is the same pin as
    // RXD, so net TX has both its ends joined.
    Use(sim::Bench().Ft232r("Uart", "U1").EepromPreset("typical").Wire("TXD", "RXD"));
    const std::string uart = "name = \"UART\"\n[device]\nchip = \"FT232R\"\n[pins]\n";
    const std::string good =
        "--board=" + Write("uart.toml", uart + "TXD = { net = \"TX\", direction = \"out\" }\n"
                                               "D1 = { net = \"TX\" }\nD7 = { net = \"PWR\", leave_alone = true }\n");
    const Result get = Run({good, "get", "TX", "PWR"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "\"TX\"(L0)=active \"PWR\"(L7)=active\n");
    const Result probe = Run({good, "probe"});
    EXPECT_EQ(probe.status, 0) << probe.out << probe.err;
    // D7 is marked leave_alone, so driving its net is refused with status 2, as on an MPSSE port.
    EXPECT_EQ(Run({good, "set", "--hold-period=0", "PWR=1"}).status, 2);
    const std::string cbus = "--board=" + Write("cbus.toml", uart + "CBUS0 = { net = \"LED\", direction = \"out\" }\n");
    EXPECT_EQ(Run({cbus, "--cbus", "get", "--numeric", "LED"}).out, "1\n");

    // The common tail of the three messages. Its second closing parenthesis ends the one that each
    // message opens before its own reason.
    const std::string names = "L0-L7, D0-7 (TXD RXD RTS# CTS# DTR# DSR# DCD# RI#))\n";
    struct Case {
        std::string pin;
        std::string error;
    };
    const Case cases[] = {
        {"H0", "unknown pin \"H0\" (FT232R has no MPSSE: its bit-bang port is 8 pins; " + names},
        {"ADBUS0", "unknown pin \"ADBUS0\" (" + names},
        {"CBUS0", "unknown pin \"CBUS0\" (CBUS0 is a pin of the CBUS bit-bang port, not of this one (--cbus); " + names},
    };
    for (const Case& c : cases) {
        const std::string file = Write("bad.toml", uart + c.pin + " = \"X\"\n");
        const Result r = Run({"--board=" + file, "get"});
        EXPECT_EQ(r.status, 2);
        // The file and line come first, then the reason. H0 and CBUS0 get an explanation of why
        // this port lacks them, while ADBUS0 gets the plain list of names.
        EXPECT_EQ(r.err, "pinvane-cli: " + file + ":5: " + c.error);
    }
}

TEST_F(BoardCli, ActiveLowPinsTakeAndShowLogicalLevelsAsGpiosetL)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback());
    const std::string board = "--board=" + Write("loop.toml", kLoopbackBoard);
    // 1 is active: the pin goes low. high and low stay electrical.
    EXPECT_EQ(Run({board, "set", "--hold-period=0", "RESET_N=1"}).status, 0);
    // Bit 2 is L2, the output end of RESET_N. It is read after the command has returned, so this
    // also shows that the pin goes on being driven when the hold period is 0.
    EXPECT_EQ(Outputs() & 0x4u, 0x4u);
    EXPECT_EQ(Data() & 0x4u, 0u);
    EXPECT_EQ(Run({board, "set", "--hold-period=0", "RESET_N=inactive"}).status, 0);
    // Inactive on an active-low pin is electrically high, so the data bit is set.
    EXPECT_EQ(Data() & 0x4u, 0x4u);
    // The word low is not inverted: it gives the same level as RESET_N=1 did, where 0 would have
    // given the opposite.
    EXPECT_EQ(Run({board, "set", "--hold-period=0", "RESET_N=low"}).status, 0);
    EXPECT_EQ(Data() & 0x4u, 0u);

    // Active drives L2 low and the wire takes H2 low with it. H2 is active-low too, so that level
    // satisfies H2=1, while RESET_N=low compares the same level electrically.
    const std::string script = "set RESET_N=active\nexpect H2=1 RESET_N=low\nget H2 H1\n";
    EXPECT_EQ(StepText(Run({board, "run", "-"}, script).out), "\"H2\"(RESET_N)=active \"H1\"(SDA)=active\n");
    EXPECT_EQ(Run({board, "get", "--numeric", "H2", "H1"}).out, "0 1\n");  // opened again: all inputs, pulled up
    const std::vector<json> read = Objects(Run({board, "--json", "run", "-"}, script).out);
    ASSERT_EQ(read.size(), 6u);  // the board, set, expect, the levels got, get, the result
    EXPECT_EQ(read[3]["pins"]["H2"], 1);
    // H2 is bit 8 + 2 = 10, or 0x400. The same object says 1 for the pin and 0 in this bit, since
    // pins are logical and levels are not inverted.
    EXPECT_EQ(read[3]["levels"].get<int>() & 0x400, 0) << "levels stay electrical";
}

TEST_F(BoardCli, MonNamesNetsAndReportsLogicalEdges)
{
    // The same wave on an active-low pin and on a plain one: in each reading they turn opposite ways.
    Use(sim::Bench().Ft232h("Loop", "LB1").SquareWave("GPIOH2", 20).SquareWave("GPIOH3", 20));
    const std::string board = "--board=" + Write("loop.toml", kLoopbackBoard);
    // Both waves turn at the same moments, so four edges are two turns with one edge for each pin.
    const std::vector<json> edges = Objects(Run({board, "--json", "mon", "H2", "H3", "-n", "4"}).out);
    ASSERT_EQ(edges.size(), 4u);
    // Within a turn H2 comes before H3, so the edges are compared in pairs: k is the active-low
    // pin with a net, k + 1 the plain one without.
    for (std::size_t k = 0; k < edges.size(); k += 2) {
        SCOPED_TRACE(edges[k].dump() + " " + edges[k + 1].dump());
        EXPECT_EQ(edges[k]["net"], "RESET_N");
        EXPECT_FALSE(edges[k + 1].contains("net"));
        EXPECT_EQ(edges[k]["time"], edges[k + 1]["time"]);
        EXPECT_NE(edges[k]["edge"], edges[k + 1]["edge"]);
        EXPECT_NE(edges[k]["value"], edges[k + 1]["value"]);
    }
    // With no pin named on the command line, the net leads and the pin follows in parentheses. The
    // first edge is H2's, ahead of H3's at the same time.
    const std::vector<std::string> lines = Lines(Run({board, "mon", "-n", "1"}).out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\t\"RESET_N\"(H2)"), std::string::npos) << lines[0];
}

TEST_F(BoardCli, PinsToBeLeftAloneAreNeverDriven)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback());
    const std::string path = Write("loop.toml", kLoopbackBoard);
    const Result set = Run({"--board", path, "set", "--hold-period=0", "L7=0"});
    EXPECT_EQ(set.status, 2);
    // The message points to where the pin was marked: L7 is the tenth line of the loopback board
    // text, so a line added above it there changes the number here.
    EXPECT_EQ(set.err, "pinvane-cli: PWR_EN(L7) is to be left alone (" + path + ":10); pinvane-cli does not drive it\n");
    // ADBUS7 is another name for L7, so the ban has to go by the pin and not by how it is spelled.
    const Result run = Run({"--board", path, "run", "-"}, "set L0=1\ntoggle ADBUS7\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "pinvane-cli: -:2: PWR_EN(L7) is to be left alone (" + path + ":10); pinvane-cli does not drive it\n");
    // The first line, set L0=1, would have left bit 0 set. Zero shows that the script is refused
    // as a whole before any step drives a pin.
    EXPECT_EQ(Outputs(), 0u);
    // Making L7 an input does not drive it, so that is allowed.
    EXPECT_EQ(Run({"--board", path, "set", "--hold-period=0", "L7=in", "H7=0"}).status, 0);  // its other end may be
}

TEST_F(BoardCli, TheBoardFileChoosesItsDevice)
{
    // Hold and Interface apply to the chip added just before them. Just the second Loop has L1
    // held low and just interface B of Dual has its first pin low, so an inactive reading proves
    // that the right device was opened.
    Use(sim::Bench()
            .Ft232h("Loop", "LB1")
            .Ft232h("Loop", "LB2")
            .Hold("GPIOL1", sim::Low)
            .Ft2232h("Dual", "D1")
            .Interface(1)
            .Hold("BDBUS0", sim::Low));
    const std::string lb2 = "--board=" + Write("lb2.toml", "[device]\nserial = \"LB2\"\n[pins]\nL1 = \"SDA\"\n");
    EXPECT_EQ(Run({lb2, "get", "SDA"}).out, "\"SDA\"(L1)=inactive\n");
    EXPECT_EQ(Run({lb2, "detect"}).out, "1\t\"Loop\"\tserial=LB2\tchip=FT232H\tport=mpsse16\tpins=16\n");
    // Index 0 is LB1 while the file says LB2. The contradiction is an error with status 4; neither
    // choice silently overrides the other.
    const Result other = Run({lb2, "-d", "0", "get"});
    EXPECT_EQ(other.status, 4);
    EXPECT_EQ(other.err, "pinvane-cli: the device chosen with -d is not the one " + (boards / "lb2.toml").string() +
                             " describes (serial LB2)\n");

    // The chip's serial and an interface: one interface of the two-interface chip.
    const std::string dualB =
        "--board=" + Write("d1.toml", "[device]\nserial = \"D1\"\ninterface = \"B\"\n[pins]\nBDBUS0 = \"SENSE\"\n");
    // The file gives the serial of the whole chip and picks the interface separately. BDBUS0 is
    // then the first pin of that interface, hence L0.
    EXPECT_EQ(Run({dualB, "get", "SENSE"}).out, "\"SENSE\"(L0)=inactive\n");
    const Result none = Run({"--board=" + Write("none.toml", "[device]\nserial = \"ZZ\"\n"), "get"});
    EXPECT_EQ(none.status, 4);
    // Both Loop devices fit this description. Several matches fail like no match does, with status
    // 4, but the message lists the candidates by serial so that the user can choose.
    const Result several = Run({"--board=" + Write("loop.toml", "[device]\ndescription = \"Loop\"\n"), "get"});
    EXPECT_EQ(several.status, 4);
    EXPECT_NE(several.err.find("serial LB1"), std::string::npos) << several.err;
}

// Each case pairs a faulty file with a verb that would otherwise open the device, and the error
// must carry the line of the fault.
TEST_F(BoardCli, AFaultyBoardFileStopsTheVerbBeforeTheDeviceOpens)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback().Ft4232h("Quad", "Q1"));
    struct Case {
        std::string text;
        std::vector<std::string> args;
        std::string error;  // after FILE:
    };
    // In the first case ADBUS0 and L0 are one pin under two names, so duplicates must be found
    // after names are resolved. The last case gives just the line number, because the rest of that
    // message is not compared.
    const Case cases[] = {
        {"[pins]\nL0 = \"A\"\nADBUS0 = \"B\"\n", {"set", "L1=1"}, "3: pin ADBUS0 is named twice (also as L0 at line 2, net A)"},
        {"[nets]\nSOLO = [\"L0\"]\n",
         {"get"},
         "2: net SOLO has one pin; a net of [nets] joins two or more pins (name a lone pin in [pins])"},
        {"[device]\nserial = \"Q1A\"\n[pins]\nH0 = \"A\"\n",
         {"set", "L1=1"},
         "4: the FT4232H has no pin H0 (ACBUS0 is not brought out)"},
        {"[pins]\nL0 = [\n", {"probe"}, "2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> args = {"--board", Write("bad.toml", c.text)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // With several devices on the bench and none named in the file, one must be chosen by
        // index. The Q1A file names its own device, and -d 0 would contradict it, giving a
        // different error from the one under test.
        if (c.text.find("Q1A") == std::string::npos)
            args.insert(args.end(), {"-d", "0"});
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        // The 14 is the 13 characters of "pinvane-cli: " plus the colon after the file name.
        // Cutting there compares the beginning of the message and ignores what follows the
        // expected text.
        EXPECT_EQ(r.err.substr(0, 14 + (boards / "bad.toml").string().size() + c.error.size()),
                  "pinvane-cli: " + (boards / "bad.toml").string() + ":" + c.error);
        EXPECT_FALSE(sim->Device(0).IsOpen());
        // A set L1=1 that had run on this device would have left 0x2 here.
        EXPECT_EQ(Outputs(), 0u);
    }
    // A file named with --board that does not exist is an error, not a reason to go on without
    // one.
    EXPECT_EQ(Run({"--board", (boards / "missing.toml").string(), "get"}).status, 2);
}

TEST_F(BoardCli, ABoardFileKeptForTheSerialIsUsedAndNamed)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback().Ft2232h("Dual", "D1"));
    // Stored under the device's serial, so the next command finds it with no --board.
    Write("LB1.toml", kLoopbackBoard);
    const Result r = Run({"-d", "0", "get", "SDA"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\"SDA\"(L1)=active\n");
    // The note about the file goes to standard error, which keeps standard output the same as with
    // --board.
    EXPECT_EQ(r.err, "pinvane-cli: board file " + (boards / "LB1.toml").string() + " (kept for serial LB1)\n");
    // --board wins over the kept file.
    EXPECT_EQ(Run({"-d", "0", "--board", Write("other.toml", "[pins]\nL1 = \"DATA\"\n"), "get", "L1"}).out,
              "\"L1\"(DATA)=active\n");

    // By the chip's serial, for the interface the file names.
    Write("D1.toml", "[device]\ninterface = \"B\"\n[pins]\nL0 = \"B_SENSE\"\n");
    EXPECT_EQ(Run({"-d", "Dual B", "get", "L0"}).out, "\"L0\"(B_SENSE)=active\n");
    // The kept file is for interface B, so interface A of the same chip gets neither its net names
    // nor the note.
    const Result a = Run({"-d", "Dual A", "get", "L0"});
    EXPECT_EQ(a.out, "\"L0\"=active\n");
    EXPECT_EQ(a.err, "");
}

// The shipped example board file on the simulated board it describes, as built and with faults.
TEST_F(BoardCli, ProbeChecksTheBoardAgainstItsWiring)
{
    // The macro must expand to a string literal, since it is joined to "--board=" by literal
    // concatenation.
    const std::string board = "--board=" PINVANE_EXAMPLE_BOARD;
    Use(sim::Bench().Ft232h("Sim 1 FT232H loop", "PVSIM01").Loopback());
    const std::string vcd = (boards / "probe.vcd").string();
    // This test writes no board file of its own, so nothing else has created the folder that the
    // VCD goes into.
    std::filesystem::create_directories(boards);
    const Result good = Run({board, "probe", "--vcd", vcd});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    std::vector<std::string> lines = Lines(good.out);
    // A heading, one line for each of the eight nets and the totals.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "net      pins   expected                     seen                          verdict");
    EXPECT_EQ(lines[1], "SCL      L0 H0  L0-H0 joined                 L0 reaches H0; H0 reaches L0  pass");
    EXPECT_EQ(lines[5], "PWR_EN   L7 H7  L7-H7 joined; L7 left alone  H7 reaches L7                 pass");
    EXPECT_EQ(lines.back(), "8 nets passed, 0 failed");
    // The pin to be left alone was never an output; its other end was, and the wires carry the nets.
    const VcdFile file = ReadVcd(vcd);
    ASSERT_EQ(file.error, "");
    // A dir wire is 1 while the pin is an output. L7 must show no 1 at all, while H7 must turn to
    // 1 exactly once, for its single turn at driving the net.
    for (const auto& [time, value] : file.changes.at("PWR_EN_L7_dir"))
        EXPECT_EQ(value, '0') << time;
    EXPECT_EQ(std::count_if(file.changes.at("PWR_EN_H7_dir").begin(), file.changes.at("PWR_EN_H7_dir").end(),
                            [](const auto& change) { return change.second == '1'; }),
              1);
    EXPECT_TRUE(file.changes.contains("SCL_H0") && file.changes.contains("SDA"));

    // One wire cut: its net fails, named with both pins.
    Use(sim::Bench()
            .Ft232h("Sim 1 FT232H loop", "PVSIM01")
            .Wire("GPIOL0", "GPIOH0")
            .Wire("GPIOL1", "GPIOH1")
            .Wire("GPIOL2", "GPIOH2")
            .Wire("GPIOL3", "GPIOH3")
            .Wire("GPIOL4", "GPIOH4")
            .Wire("GPIOL6", "GPIOH6")
            .Wire("GPIOL7", "GPIOH7"));
    const Result cut = Run({board, "probe"});
    // A wiring fault gives the same status as a failed expect, which sets it apart from a usage
    // error (2) and a device that cannot be chosen (4).
    EXPECT_EQ(cut.status, 3);
    lines = Lines(cut.out);
    EXPECT_EQ(lines.back(), "7 nets passed, 1 failed");
    EXPECT_NE(cut.out.find("LOOP5    L5 H5  L5-H5 joined                 L5 reaches nothing; H5 reaches nothing  fail"),
              std::string::npos)
        << cut.out;
    // With the wire cut, H5 stays at its pull-up: high matches when L5 drives high, and the
    // mismatch shows when L5 drives low. Driving high alone could not tell a cut wire from a good
    // one.
    EXPECT_NE(cut.out.find("LOOP5: L5 does not reach H5 (read high when driven high, high when driven low)"), std::string::npos);

    // One short more, to a pin outside the probed set: the probed net fails and names it.
    Use(sim::Bench().Ft232h("Sim 1 FT232H loop", "PVSIM01").Loopback().Wire("GPIOL3", "GPIOL4"));
    // Only LED1 is asked for, yet its L3 is shorted to L4. The probe has to watch pins beyond the
    // chosen net, or the short would go unseen.
    const Result shorted = Run({board, "probe", "LED1"});
    EXPECT_EQ(shorted.status, 3);
    EXPECT_EQ(Lines(shorted.out).back(), "0 nets passed, 1 failed");
    EXPECT_NE(shorted.out.find("LED1: L3 reaches L4 (LOOP4), which is not probed: not joined on the board"), std::string::npos)
        << shorted.out;
    const std::vector<json> rows = Objects(Run({board, "--json", "probe", "LED1", "LOOP4"}).out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["net"], "LED1");
    EXPECT_EQ(rows[0]["verdict"], "fail");
    EXPECT_EQ(rows[0]["pins"], json::parse(R"(["L3","H3"])"));
    EXPECT_EQ(rows[1]["net"], "LOOP4");
    // Probing both ends of the short fails both nets, so the totals are 2 failed of 2 and the
    // exchange gives two net rows and this one.
    EXPECT_EQ(rows[2], json::parse(R"({"result":"fail","nets":2,"passed":0,"failed":2,"skipped":0})"));
    EXPECT_EQ(Outputs(), 0u) << "every pin an input again";
}

TEST_F(BoardCli, ProbeReadsPullsAndTiesWithoutDrivingTies)
{
    struct Case {
        const char* pins;  // the board file's [pins]
        int status;
        const char* fault;  // the fault line, if any
    };
    // L6 is held low from outside and L5 floats at the pull-up. So tie low and pull up pass, while
    // tie high and pull down fail with nothing driven. SOLO has one pin and no partner to reach,
    // which is not a fault.
    const Case cases[] = {
        {"L6 = { net = \"GND_SENSE\", tie = \"low\" }\nL5 = { net = \"BOOT\", pull = \"up\" }\n", 0, nullptr},
        {"L6 = { net = \"VCC_SENSE\", tie = \"high\" }\n", 3,
         "VCC_SENSE: L6 reads low with nothing driven, expected high (tied)"},
        {"L5 = { net = \"BOOT\", pull = \"down\" }\n", 3, "BOOT: L5 reads high with nothing driven, expected low (pulled)"},
        {"L6 = { net = \"GND_SENSE\", tie = \"low\" }\nL0 = \"SOLO\"\n", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pins);
        // A new bench for each case keeps pin states from one probe out of the next.
        Use(sim::Bench().Ft232h("Board", "B1").Hold("GPIOL6", sim::Low));
        const Result r = Run({"--board", Write("b.toml", std::string("[pins]\n") + c.pins), "probe"});
        EXPECT_EQ(r.status, c.status) << r.out;
        if (c.fault != nullptr) {
            EXPECT_NE(r.out.find(c.fault), std::string::npos) << r.out;
        }
    }
    // A pin tied to a rail is only read; one left alone on its own net is not judged at all.
    Use(sim::Bench().Ft232h("Board", "B1").Hold("GPIOL6", sim::Low));
    const Result r = Run(
        {"--board", Write("b.toml", "[pins]\nL6 = { net = \"GND\", tie = \"low\" }\nL7 = { net = \"EN\", leave_alone = true }\n"),
         "--json", "probe"});
    const std::vector<json> rows = Objects(r.out);
    // The nets GND and EN, then the totals. EN is counted as skipped and as neither passed nor
    // failed.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["seen"], "L6 reads low");
    EXPECT_EQ(rows[1]["verdict"], "skipped");
    EXPECT_EQ(rows[2]["skipped"], 1);
}

TEST_F(BoardCli, RunAndSetRecordEveryExchangeUnderTheNetNames)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback());
    std::filesystem::create_directories(boards);
    const std::string board = "--board=" + Write("loop.toml", kLoopbackBoard);
    const std::string vcd = (boards / "run.vcd").string();
    // The waits put the changes of SDA at distinct times, so that each appears as its own change
    // on the wire.
    const Result run =
        Run({board, "run", "--vcd", vcd, "-"}, "mark low\nset SDA=0\nwait 5ms\nmark high\nset SDA=1\nwait 5ms\nset SDA=0\n");
    EXPECT_EQ(run.status, 0) << run.err;
    VcdFile file = ReadVcd(vcd);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.comments.at(0), "device \"Loop\" serial \"LB1\"");
    std::string levels;
    for (const auto& [time, value] : file.changes.at("SDA_H1"))
        levels += value;
    // H1 may begin with levels from before the first set, so just the last three are compared: 0,
    // 1 and 0 for the three sets.
    EXPECT_EQ(levels.substr(levels.size() - 3), "010");  // the far end of the net followed each set
    // Each mark turns the mark wire; the header lists the labels in their order.
    std::string marks;
    for (const auto& [time, value] : file.changes.at("mark"))
        marks += value;
    // The wire starts at 0, turns to 1 at the first mark and back to 0 at the second. The labels
    // themselves are not in the wave, so the header has to list them in order.
    EXPECT_EQ(marks, "010");
    EXPECT_EQ(file.comments.at(4), "mark turns at each label, in this order: 1 \"low\" 2 \"high\"");

    const Result set = Run({board, "set", "--vcd", vcd, "--hold-period=0", "RESET_N=1"});
    EXPECT_EQ(set.status, 0);
    // The set recorded to the same path, so the file must be read again; the earlier contents are
    // from the run.
    file = ReadVcd(vcd);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.changes.at("RESET_N_dir").back().second, '1');
    EXPECT_EQ(file.changes.at("RESET_N_drive").back().second, '0') << "active-low: set to 1, driven low";
    EXPECT_EQ(Run({board, "get", "--vcd", vcd}).status, 2) << "get drives nothing and records nothing";
}

}  // namespace

namespace {

// The time at the start of a run's step line, in microseconds.
std::uint64_t StepMicros(const std::string& line)
{
    // Takes the seconds between the brackets, so the line must begin with "[" and a number, or
    // std::stod throws. The 0.5 rounds to the nearest microsecond, because the cast alone cuts off
    // and a product just under a whole number would lose one. For "[0.05]" this gives 50000.5, cut
    // to 50000.
    return static_cast<std::uint64_t>(std::stod(line.substr(1, line.find(']') - 1)) * 1e6 + 0.5);
}

TEST_F(Cli, RunWaitsWithDeadlinesAndSaysWhenItLastSawALevel)
{
    // H3 turns every 100 ms; L2 never comes up.
    Use(sim::Bench().Ft232h("Board", "B1").SquareWave("GPIOH3", 200).Hold("GPIOL2", sim::Low));
    const std::string script = "mark phase one\n"
                               "wait-for H3=1 timeout 300ms\n"
                               "expect H3=0 within 150ms\n"
                               "expect H3=1 within 20ms\n"
                               "mark phase two\n"
                               "wait-for L2=1 timeout 50ms\n"
                               "expect H3=0\n";
    const Result r = Run({"run", "-"}, script);
    EXPECT_EQ(r.status, 3);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[0], "board none, device \"Board\", serial B1, usb -, driver in-process");
    EXPECT_EQ(lines[1].substr(lines[1].find("] ")), "] mark phase one");
    // The second expect met H3 low just after it fell: 20 ms later it is low still.
    const std::string seen = lines[2].substr(lines[2].find("] ") + 2);
    EXPECT_EQ(seen.substr(0, 22), "line 4: H3 reads low a") << seen;
    EXPECT_NE(seen.find(" s, expected high (an input)"), std::string::npos) << seen;
    EXPECT_GE(StepMicros(lines[2]), 20'000u);
    // At most about 100 ms until H3 is high, 100 ms until it falls and the 20 ms allowed come to
    // some 220 ms, so 400 ms leaves room for the transfers.
    EXPECT_LE(StepMicros(lines[2]), 400'000u);
    EXPECT_EQ(lines[3].substr(lines[3].find("] ")), "] mark phase two");
    EXPECT_NE(lines[4].find("line 6: wait-for timed out after 0.05"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("line 6: L2 reads low at "), std::string::npos) << lines[5];
    EXPECT_GE(StepMicros(lines[5]) - StepMicros(lines[3]), 50'000u);
    // The step after a wait-for that timed out does not run; the result is the last line.
    EXPECT_EQ(lines[6].substr(0, 37), "result fail: 6 of 7 steps, 2 failed, ");

    const std::vector<json> objects = Objects(Run({"run", "--json", "-"}, script).out);
    ASSERT_EQ(objects.size(), 8u);
    EXPECT_EQ(objects[0]["device"]["serial"], "B1");
    EXPECT_EQ(objects[1]["mark"], "phase one");
    EXPECT_EQ(objects[3]["ok"], true);
    EXPECT_EQ(objects[4]["ok"], false);
    EXPECT_GT(objects[4]["seen_at"].get<double>(), objects[3]["time"].get<double>());
    EXPECT_EQ(objects[4]["differs"][0]["pin"], "H3");
    EXPECT_EQ(objects[6]["timed_out"], true);
    EXPECT_EQ(objects[7]["result"], "fail");
    EXPECT_EQ(objects[7]["ran"], 6);
    // Starts at 2 because the board object at index 0 is not a step; from there on the times must
    // not go backwards.
    for (std::size_t i = 2; i < 7; ++i)
        EXPECT_GE(objects[i]["time"].get<double>(), objects[i - 1].value("time", 0.0)) << i;
}

TEST_F(Cli, ARunsLastLineIsItsResultEvenWhenTheDriverFails)
{
    Use(sim::Bench().Ft232h("Board", "B1").Loopback().UnplugAfterMs(100));
    const Result r = Run({"run", "-"}, "set L0=1\nwait 200ms\nexpect H0=1\n");
    EXPECT_EQ(r.status, 1);
    // The first 38 characters are the fixed part up to "0 failed, ". The rest is taken from the
    // line itself, so it is not judged. The step broken by the driver counts neither as run nor as
    // failed, and the status is 1, not 3.
    EXPECT_EQ(Lines(r.out).back(), "result error: 2 of 3 steps, 0 failed, " + Lines(r.out).back().substr(38));
    EXPECT_EQ(r.err, "pinvane-cli: -:3: FT_Write : FT_IO_ERROR (Sta=4)\n"
                     "pinvane-cli: the device is no longer listed: it was probably unplugged\n");
    Use(sim::Bench().Ft232h("Board", "B1").Loopback().UnplugAfterMs(100));
    const std::vector<json> objects = Objects(Run({"run", "--json", "-"}, "set L0=1\nwait 200ms\nget\n").out);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.back()["result"], "error");

    Use(sim::Bench().Ft232h("Board", "B1"));

    const Result faults = Run({"run", "-"}, "expect L0=1 within soon\nwait-for L0=1\n");
    EXPECT_EQ(faults.status, 2);
    EXPECT_EQ(faults.out, "") << "nothing runs, so no run is reported";
    EXPECT_EQ(faults.err, "pinvane-cli: -:1: within needs one period (a number of ms, or with us, ms, s or m), not 'soon'\n");
    EXPECT_EQ(Run({"run", "-"}, "wait-for L0=1\n").err, "pinvane-cli: -:1: wait-for needs PIN=VALUE... timeout DUR\n");
    EXPECT_EQ(Run({"run", "-"}, "mark\n").err, "pinvane-cli: -:1: mark needs a text\n");
}

TEST_F(BoardCli, CaptureNamesItsWiresAfterTheBoardsNets)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback().TimedMpsse());
    const std::string board = "--board=" + Write("loop.toml", kLoopbackBoard);
    const std::string path = (boards / "bus.vcd").string();
    // SCL is asked for by its net and H1 belongs to SDA, but --names takes precedence over the
    // board file. L5 has neither, so it falls back to the chip's name. The gap wire comes first,
    // and the others follow in the order asked.
    const Result r = Run({board, "capture", "--samples", "10", "--names", "H1=sda_in", "SCL", "H1", "L5", "-o", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const VcdFile file = ReadVcd(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.names, (std::vector<std::string>{"gap", "SCL", "sda_in", "GPIOL5"}));
}

}  // namespace

#include "cli/JUnit.h"

namespace {

// Text from a run may hold any bytes, and one that is not valid would make the whole report
// unreadable to an XML parser. Markup characters are escaped, while tab, newline and well-formed
// UTF-8 pass unchanged.
TEST(JUnitText, KeepsTextAndReplacesWhatXmlCannotHold)
{
    const std::pair<std::string, std::string> cases[] = {
        {"line 3: expect SDA=0", "line 3: expect SDA=0"},
        {"a<b & \"c\" 'd'>", "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;"},
        {"tab\tand\nline", "tab\tand\nline"},
        {"bell\a esc\x1b del\x7f", "bell? esc? del?"},
        {"caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},
        {"cut \xc3", "cut ?"},
        {"\xff\xfe", "??"},
        {"\xc0\xaf", "??"},  // an over-long form of '/'
    };
    // Each bad byte becomes one question mark: the lone lead byte C3 at the end gives one, and the
    // pair C0 AF gives two, since it is not decoded to a slash.
    for (const auto& [text, xml] : cases)
        EXPECT_EQ(cli::XmlText(text), xml) << text;
}

}  // namespace

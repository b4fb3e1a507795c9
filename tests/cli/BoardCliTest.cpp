// pinvane-cli with a board file: net names wherever pin names go, active-low pins, pins left
// alone, the device the file names, and the board files kept per serial.
#include "CliFixture.h"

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

class BoardCli : public Cli {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(boards);
        const std::filesystem::path path = boards / name;
        std::ofstream(path) << text;
        return path.string();
    }

    std::uint16_t Outputs() { return sim->Device(0).Port().Processor().Outputs(); }
    std::uint16_t Data() { return sim->Device(0).Port().Processor().Data(); }
};

TEST_F(BoardCli, NetNamesStandForPinsAndArePrintedBesideThem)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback());
    const std::string board = "--board=" + Write("loop.toml", kLoopbackBoard);
    EXPECT_EQ(Run({board, "get", "SDA", "H1", "L5"}).out, "\"SDA\"(L1)=active \"H1\"(SDA)=active \"L5\"=active\n");
    const std::vector<json> read = Objects(Run({board, "--json", "get", "SDA", "L5"}).out);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["pins"], json::parse(R"({"L1":1,"L5":1})"));
    EXPECT_EQ(read[0]["nets"], json::parse(R"({"L1":"SDA"})"));

    // A net of several pins stands for its output; SCL is L0.
    const Result run = Run({board, "run", "-"}, "set SCL=0 SDA=1\nexpect H0=0 SDA=0\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "line 2: SDA(L1) reads high, expected low (driven high)\n");
    const std::vector<json> steps = Objects(Run({board, "--json", "run", "-"}, "set SCL=1\nexpect H0=0\n").out);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1]["differs"], json::parse(R"([{"pin":"H0","net":"SCL","expected":0,"read":1,"driven":"in"}])"));

    const std::vector<std::string> info = Lines(Run({board, "info"}).out);
    ASSERT_EQ(info.size(), 19u);
    EXPECT_EQ(info[5], "\tpin  2:\tL2\tADBUS2\tinput/output\t\"RESET_N\"\tactive-low output");
    EXPECT_EQ(info[10], "\tpin  7:\tL7\tADBUS7\tinput/output\t\"PWR_EN\"\tleave-alone");
    EXPECT_EQ(info[6], "\tpin  3:\tL3\tADBUS3\tinput/output");

    // A net that no pin alone drives must be named by its pins.
    const Result twoEnds = Run({board, "set", "PWR_EN=1"});
    EXPECT_EQ(twoEnds.status, 2);
    EXPECT_EQ(twoEnds.err, "pinvane-cli: net PWR_EN joins L7, H7 and none alone is its output (direction = \"out\"); "
                           "name one of the pins\n");
    const Result unknown = Run({board, "get", "SDX"});
    EXPECT_EQ(unknown.err, "pinvane-cli: unknown pin 'SDX' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7, or a net of the board file)\n");
}

TEST_F(BoardCli, ActiveLowPinsTakeAndShowLogicalLevelsAsGpiosetL)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback());
    const std::string board = "--board=" + Write("loop.toml", kLoopbackBoard);
    // 1 is active: the pin goes low. high and low stay electrical.
    EXPECT_EQ(Run({board, "set", "--hold-period=0", "RESET_N=1"}).status, 0);
    EXPECT_EQ(Outputs() & 0x4u, 0x4u);
    EXPECT_EQ(Data() & 0x4u, 0u);
    EXPECT_EQ(Run({board, "set", "--hold-period=0", "RESET_N=inactive"}).status, 0);
    EXPECT_EQ(Data() & 0x4u, 0x4u);
    EXPECT_EQ(Run({board, "set", "--hold-period=0", "RESET_N=low"}).status, 0);
    EXPECT_EQ(Data() & 0x4u, 0u);

    const std::string script = "set RESET_N=active\nexpect H2=1 RESET_N=low\nget H2 H1\n";
    EXPECT_EQ(Run({board, "run", "-"}, script).out, "\"H2\"(RESET_N)=active \"H1\"(SDA)=active\n");
    EXPECT_EQ(Run({board, "get", "--numeric", "H2", "H1"}).out, "0 1\n");  // opened again: all inputs, pulled up
    const std::vector<json> read = Objects(Run({board, "--json", "run", "-"}, script).out);
    ASSERT_EQ(read.size(), 5u);  // set, expect, the levels got, get, the result
    EXPECT_EQ(read[2]["pins"]["H2"], 1);
    EXPECT_EQ(read[2]["levels"].get<int>() & 0x400, 0) << "levels stay electrical";
}

TEST_F(BoardCli, MonNamesNetsAndReportsLogicalEdges)
{
    // The same wave on an active-low pin and on a plain one: in each reading they turn opposite ways.
    Use(sim::Bench().Ft232h("Loop", "LB1").SquareWave("GPIOH2", 20).SquareWave("GPIOH3", 20));
    const std::string board = "--board=" + Write("loop.toml", kLoopbackBoard);
    const std::vector<json> edges = Objects(Run({board, "--json", "mon", "H2", "H3", "-n", "4"}).out);
    ASSERT_EQ(edges.size(), 4u);
    for (std::size_t k = 0; k < edges.size(); k += 2) {
        SCOPED_TRACE(edges[k].dump() + " " + edges[k + 1].dump());
        EXPECT_EQ(edges[k]["net"], "RESET_N");
        EXPECT_FALSE(edges[k + 1].contains("net"));
        EXPECT_EQ(edges[k]["time"], edges[k + 1]["time"]);
        EXPECT_NE(edges[k]["edge"], edges[k + 1]["edge"]);
        EXPECT_NE(edges[k]["value"], edges[k + 1]["value"]);
    }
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
    EXPECT_EQ(set.err, "pinvane-cli: PWR_EN(L7) is to be left alone (" + path + ":10); pinvane-cli does not drive it\n");
    const Result run = Run({"--board", path, "run", "-"}, "set L0=1\ntoggle ADBUS7\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "pinvane-cli: -:2: PWR_EN(L7) is to be left alone (" + path + ":10); pinvane-cli does not drive it\n");
    EXPECT_EQ(Outputs(), 0u);
    EXPECT_EQ(Run({"--board", path, "set", "--hold-period=0", "L7=in", "H7=0"}).status, 0);  // its other end may be
}

TEST_F(BoardCli, TheBoardFileChoosesItsDevice)
{
    Use(sim::Bench()
            .Ft232h("Loop", "LB1")
            .Ft232h("Loop", "LB2")
            .Hold("GPIOL1", sim::Low)
            .Ft2232h("Dual", "D1")
            .Interface(1)
            .Hold("BDBUS0", sim::Low));
    const std::string lb2 = "--board=" + Write("lb2.toml", "[device]\nserial = \"LB2\"\n[pins]\nL1 = \"SDA\"\n");
    EXPECT_EQ(Run({lb2, "get", "SDA"}).out, "\"SDA\"(L1)=inactive\n");
    EXPECT_EQ(Run({lb2, "detect"}).out, "1\t\"Loop\"\tserial=LB2\tchip=FT232H\n");
    const Result other = Run({lb2, "-d", "0", "get"});
    EXPECT_EQ(other.status, 4);
    EXPECT_EQ(other.err, "pinvane-cli: the device chosen with -d is not the one " + (boards / "lb2.toml").string() +
                             " describes (serial LB2)\n");

    // The chip's serial and an interface: one interface of the two-interface chip.
    const std::string dualB =
        "--board=" + Write("d1.toml", "[device]\nserial = \"D1\"\ninterface = \"B\"\n[pins]\nBDBUS0 = \"SENSE\"\n");
    EXPECT_EQ(Run({dualB, "get", "SENSE"}).out, "\"SENSE\"(L0)=inactive\n");
    const Result none = Run({"--board=" + Write("none.toml", "[device]\nserial = \"ZZ\"\n"), "get"});
    EXPECT_EQ(none.status, 4);
    const Result several = Run({"--board=" + Write("loop.toml", "[device]\ndescription = \"Loop\"\n"), "get"});
    EXPECT_EQ(several.status, 4);
    EXPECT_NE(several.err.find("serial LB1"), std::string::npos) << several.err;
}

TEST_F(BoardCli, AFaultyBoardFileStopsTheVerbBeforeTheDeviceOpens)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback().Ft232r("Uart", "U1"));
    struct Case {
        std::string text;
        std::vector<std::string> args;
        std::string error;  // after FILE:
    };
    const Case cases[] = {
        {"[pins]\nL0 = \"A\"\nADBUS0 = \"B\"\n", {"set", "L1=1"}, "3: pin ADBUS0 is named twice (also as L0 at line 2, net A)"},
        {"[nets]\nSOLO = [\"L0\"]\n",
         {"get"},
         "2: net SOLO has one pin; a net of [nets] joins two or more pins (name a lone pin in [pins])"},
        {"[device]\nserial = \"U1\"\n[pins]\nL0 = \"A\"\n",
         {"set", "L1=1"},
         "4: the FT232R has no pin L0 (ADBUS0 is not brought out)"},
        {"[pins]\nL0 = [\n", {"probe"}, "2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> args = {"--board", Write("bad.toml", c.text)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.text.find("U1") == std::string::npos)
            args.insert(args.end(), {"-d", "0"});
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.substr(0, 14 + (boards / "bad.toml").string().size() + c.error.size()),
                  "pinvane-cli: " + (boards / "bad.toml").string() + ":" + c.error);
        EXPECT_FALSE(sim->Device(0).IsOpen());
        EXPECT_EQ(Outputs(), 0u);
    }
    EXPECT_EQ(Run({"--board", (boards / "missing.toml").string(), "get"}).status, 2);
}

TEST_F(BoardCli, ABoardFileKeptForTheSerialIsUsedAndNamed)
{
    Use(sim::Bench().Ft232h("Loop", "LB1").Loopback().Ft2232h("Dual", "D1"));
    Write("LB1.toml", kLoopbackBoard);
    const Result r = Run({"-d", "0", "get", "SDA"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\"SDA\"(L1)=active\n");
    EXPECT_EQ(r.err, "pinvane-cli: board file " + (boards / "LB1.toml").string() + " (kept for serial LB1)\n");
    // --board wins over the kept file.
    EXPECT_EQ(Run({"-d", "0", "--board", Write("other.toml", "[pins]\nL1 = \"DATA\"\n"), "get", "L1"}).out,
              "\"L1\"(DATA)=active\n");

    // By the chip's serial, for the interface the file names.
    Write("D1.toml", "[device]\ninterface = \"B\"\n[pins]\nL0 = \"B_SENSE\"\n");
    EXPECT_EQ(Run({"-d", "Dual B", "get", "L0"}).out, "\"L0\"(B_SENSE)=active\n");
    const Result a = Run({"-d", "Dual A", "get", "L0"});
    EXPECT_EQ(a.out, "\"L0\"=active\n");
    EXPECT_EQ(a.err, "");
}

}  // namespace

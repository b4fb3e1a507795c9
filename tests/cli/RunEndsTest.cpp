// How pinvane-cli ends: stopped runs, scripts that cannot be read, usage errors found before any
// device is looked for, output that cannot be written, a held set whose device leaves, periods.
#include "cli/Script.h"
#include "tests/cli/CliFixture.h"
#include "tests/support/ScratchPath.h"
#include "tests/support/VcdReader.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;

// The signals' numbers, spelled out so that the Windows build has them too.
constexpr int kHangUp = 1;
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;

TEST_F(Cli, AStoppedRunIsInterruptedNeverAPass)
{
    Use(sim::Bench().Ft232h("Board").Loopback());
    // A stop during a wait: the expect after it never runs, so the run did not pass.
    StopAfter(100'000, kInterrupt);
    const std::string script = "set L0=1\nwait 1s\nexpect H0=1\n";
    Result r = Run({"run", "-"}, script);
    EXPECT_EQ(r.status, 130);
    EXPECT_TRUE(Lines(r.out).back().starts_with("result interrupted at line 2 (wait 1s): 1 of 3 steps, 0 failed, ")) << r.out;
    EXPECT_EQ(r.err, "pinvane-cli: interrupted by SIGINT at -:2\n");
    cli::ClearStop();

    StopAfter(100'000, kTerminate);
    r = Run({"run", "--json", "-"}, script);
    EXPECT_EQ(r.status, 143);
    std::vector<json> steps = Objects(r.out);
    ASSERT_EQ(steps.size(), 3u);  // the device, the set, the result
    steps[2].erase("time");
    EXPECT_EQ(steps[2], json::parse(R"({"result":"interrupted","signal":"SIGTERM","line":2,"command":"wait",
                                        "text":"wait 1s","steps":3,"ran":1,"failed":0})"));
    cli::ClearStop();

    // Steps without waits check the stop too: a long script ends at the step it had reached.
    std::string gets;
    for (int i = 0; i < 5000; ++i)
        gets += "get L0\n";
    StopAfter(50'000, kTerminate);
    r = Run({"run", "-"}, gets);
    EXPECT_EQ(r.status, 143);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_LT(lines.size(), 5000u);
    const std::size_t gotten = lines.size() - 2;  // after the device's line, before the result
    EXPECT_TRUE(lines.back().starts_with("result interrupted at line " + std::to_string(gotten + 1) +
                                         " (get L0): " + std::to_string(gotten) + " of 5000 steps"))
        << lines.back();
    cli::ClearStop();

    // A stop while the script is still being read: nothing is opened.
    cli::RequestStop(kHangUp);
    r = Run({"run", "-"}, script);
    EXPECT_EQ(r.status, 129);
    EXPECT_EQ(r.out, "result interrupted while reading the script\n");
    EXPECT_FALSE(sim->Device(0).IsOpen());
    EXPECT_EQ(sim->Device(0).Port().Processor().Outputs(), 0u);
}

TEST_F(Cli, ASetOrToggleThatReadsBackOtherwiseFailsTheRun)
{
    Use(sim::Bench().Ft232h("Board").Hold("GPIOL4", sim::High).Hold("GPIOL5", sim::Low));
    const Result set = Run({"run", "--json", "-"}, "set L5=1\nget L0\n");
    EXPECT_EQ(set.status, 3);
    EXPECT_EQ(set.err, "pinvane-cli: L5 is driven high but reads low\npinvane-cli: 1 step failed\n");
    std::vector<json> objects = Objects(set.out);
    ASSERT_EQ(objects.size(), 6u);  // the device, the mismatch, the set, the reading, the get, the result
    EXPECT_EQ(objects[2]["ok"], false);
    EXPECT_EQ(objects[4]["ok"], true);
    EXPECT_EQ(objects[5]["result"], "fail");
    EXPECT_EQ(objects[5]["failed"], 1);

    // L4 driven high reads high; toggled low it still reads high.
    const Result toggle = Run({"run", "--json", "-"}, "set L4=1\ntoggle L4\n");
    EXPECT_EQ(toggle.status, 3);
    objects = Objects(toggle.out);
    ASSERT_EQ(objects.size(), 5u) << toggle.out;
    EXPECT_EQ(objects[1]["ok"], true);
    EXPECT_EQ(objects[2], json::parse(R"({"mismatch":"L4","driven":0,"read":1})"));
    EXPECT_EQ(objects[3]["ok"], false);
}

#if defined(__linux__)
TEST_F(Cli, AScriptThatCannotBeReadIsAUsageErrorInOneLine)
{
    Use(sim::Bench());  // no device at all: the script is read before one is looked for
    const std::filesystem::path dir = ScratchPath("pinvane-cli-scripts");
    std::filesystem::create_directories(dir);
    const std::string empty = (dir / "empty.pv").string();
    const std::string comments = (dir / "comments.pv").string();
    std::ofstream(empty).flush();
    std::ofstream(comments) << "# nothing but a comment\n\n";
    const std::pair<std::string, std::string> cases[] = {
        {dir.string(), "cannot read the script " + dir.string() + ": Is a directory"},
        {"/proc/self/mem", "cannot read the script /proc/self/mem: Input/output error"},
        {"/dev/zero", "cannot read the script /dev/zero: longer than 32 MiB"},
        {(dir / "none.pv").string(), "cannot read the script " + (dir / "none.pv").string() + ": No such file or directory"},
        {empty, empty + ": no steps"},
        {comments, comments + ": no steps"},
    };
    for (const auto& [path, error] : cases) {
        const Result r = Run({"run", path});
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_EQ(r.err, "pinvane-cli: " + error + "\n");
        EXPECT_EQ(r.out, "");
    }
    std::filesystem::remove_all(dir);
}
#endif

TEST_F(Cli, UsageErrorsComeBeforeAnyDeviceIsLookedFor)
{
    Use(sim::Bench());  // nothing attached
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {{"set", "L0=7"}, "", 2, "invalid value '7' (1/0, high/low, on/off, active/inactive, in)"},
        {{"get", "L99"}, "", 2, "unknown pin 'L99' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7, BDBUS0-7, BCBUS0-7, 0-15; other ports: CDBUS0-7, DDBUS0-7, D0-D7, CBUS0-3)"},
        {{"probe", "16"}, "", 2, "unknown pin '16' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7, BDBUS0-7, BCBUS0-7, 0-15; other ports: CDBUS0-7, DDBUS0-7, D0-D7, CBUS0-3)"},
        {{"set", "L0=1", "ADBUS0=0"}, "", 2, "'L0' and 'ADBUS0' are the same pin"},
        {{"mon", "H2", "10"}, "", 2, "'H2' and '10' are the same pin"},
        {{"get", "L1", "L1"}, "", 2, "'L1' and 'L1' are the same pin"},
        {{"run", "-"},
         "set L0=1\nbogus\n",
         2,
         "-:2: unknown command 'bogus' (set, get, expect, wait, sleep, wait-for, toggle, mark)"},
        {{"run", "-"}, "set H3=in\ntoggle H3\n", 2, "-:2: H3 is not an output"},
        // Well formed, so only now the missing device.
        {{"set", "L0=1"}, "", 4, "no device found"},
        {{"get", "ADBUS0"}, "", 4, "no device found"},
        {{"run", "-"}, "set L0=1\n", 4, "no device found"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.error;
        EXPECT_EQ(r.err, "pinvane-cli: " + c.error + "\n");
    }
}

TEST_F(Cli, PinsGoByOffsetAndAsGetQuotesThem)
{
    Use(sim::Bench().Ft232h("Board").Loopback().Hold("GPIOH7", sim::Low));
    EXPECT_EQ(Run({"get", "0", "15"}).out, "\"0\"=active \"15\"=inactive\n");
    EXPECT_EQ(Run({"set", "--hold-period=0", "\"L1\"=1", "L2=0"}).status, 0);
    EXPECT_EQ(sim->Device(0).Port().Processor().Outputs(), 0x6u);
    EXPECT_EQ(sim->Device(0).Port().Processor().Data() & 0x6u, 0x2u);
    // A script's first line may start with a byte order mark; sleep is wait.
    const std::uint64_t start = clock.NowMicros();
    const Result r = Run({"run", "-"}, "\xEF\xBB\xBFset 3=1\nsleep 20ms\nexpect \"H3\"=1 12=high\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(clock.NowMicros() - start, 20'000u);
    EXPECT_EQ(Run({"run", "-"}, "get\n\xEF\xBB\xBFget\n").status, 2) << "only at the start";
}

TEST_F(Cli, PeriodsAreTakenAsLibgpiodTakesThem)
{
    Use(sim::Bench().Ft232h("Board").Loopback().SquareWave("GPIOH4", 20).Hold("GPIOL1", sim::High));
    // Each toggle period is stretched to the hold period, and the last levels are held for it.
    std::uint64_t start = clock.NowMicros();
    EXPECT_EQ(Run({"set", "-t", "10ms,10ms,0", "--hold-period", "30ms", "L0=1"}).status, 0);
    EXPECT_GE(clock.NowMicros() - start, 90'000u);
    // Repeating: stretched to 40 ms, some 25 toggles in a second, not 100. L1 is held high, so
    // every other toggle (driven low) reads back otherwise.
    StopAfter(1'000'000, kTerminate);
    const Result toggling = Run({"set", "-t", "10ms", "--hold-period", "40ms", "L0=1", "L1=1"});
    EXPECT_EQ(toggling.status, 3) << "a stop ends endless toggling";
    const std::size_t lows = Lines(toggling.err).size();
    EXPECT_GE(lows, 11u);
    EXPECT_LE(lows, 13u);
    cli::ClearStop();

    // An idle time-out of 0 is none.
    const Result mon = Run({"mon", "--idle-timeout", "0", "-n", "2", "H4"});
    EXPECT_EQ(mon.status, 0);
    EXPECT_EQ(Lines(mon.out).size(), 2u);

    // Periods near 2^64 us last (until a stop here), they do not wrap to nothing.
    StopAfter(1'000'000, kTerminate);
    const Result wait = Run({"run", "-"}, "wait 18446744073709551615us\nexpect H0=1\n");
    EXPECT_EQ(wait.status, 143);
    EXPECT_TRUE(Lines(wait.out).back().starts_with("result interrupted at line 1 (wait 18446744073709551615us): 0 of 2 steps"))
        << wait.out;
    cli::ClearStop();
    StopAfter(1'000'000, kTerminate);
    start = clock.NowMicros();
    const Result hold = Run({"set", "--hold-period", "18446744073709551615us", "L0=1"});
    EXPECT_EQ(hold.status, 143) << "a timed hold cut short";
    EXPECT_EQ(hold.err, "pinvane-cli: interrupted by SIGTERM before the hold ended\n");
    EXPECT_GE(clock.NowMicros() - start, 1'000'000u);
}

TEST_F(Cli, OutputThatCannotBeWrittenIsAFailure)
{
    Use(sim::Bench().Ft232h("Board").Loopback());
    const std::string full = std::string("pinvane-cli: cannot write to standard output: ") + std::strerror(ENOSPC) + "\n";
    struct Case {
        std::vector<std::string> args;
        std::size_t room;
        int error;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"get"}, 0, ENOSPC, 1, full},
        {{"--json", "detect"}, 10, ENOSPC, 1, full},
        {{"probe", "L0", "L1"}, 30, ENOSPC, 1, full},
        {{"--help"}, 100, ENOSPC, 1, full},
        {{"run", "-"}, 0, ENOSPC, 1, full},
        // A reader that went away: no line, the status of SIGPIPE.
        {{"get", "L0"}, 0, EPIPE, 141, ""},
    };
    for (const Case& c : cases) {
        CRefusingBuffer buffer(c.room, c.error);
        std::ostream out(&buffer);
        const Result r = RunInto(out, c.args, "get\n");
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
    }
}

TEST_F(Cli, MonFinishesItsRecordingWhenItsReaderGoesAway)
{
    Use(sim::Bench().Ft232h("Board", "B1").SquareWave("GPIOL4", 20));
    const std::string path = ScratchPath("pinvane-cli-pipe.vcd").string();
    CRefusingBuffer buffer(0, EPIPE);
    std::ostream out(&buffer);
    const Result r = RunInto(out, {"mon", "--vcd", path, "-n", "4", "L4"});
    EXPECT_EQ(r.status, 141);
    const VcdFile file = ReadVcd(path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.changes.at("open").back().second, '0');
    std::filesystem::remove(path);
}

TEST_F(Cli, AHeldSetEndsWithTheDriversMessageWhenTheDeviceLeaves)
{
    Use(sim::Bench()
            .Ft232h("Leaving")
            .UnplugAfterMs(300)
            .Ft232h("Leaving too")
            .UnplugAfterMs(300)
            .Ft232h("Failing")
            .Fail("FT_Write", FT_IO_ERROR, 20));
    const std::string gone = "pinvane-cli: FT_Write : FT_IO_ERROR (Sta=4)\n"
                             "pinvane-cli: the device is no longer listed: it was probably unplugged\n";
    std::uint64_t start = clock.NowMicros();
    Result r = Run({"set", "-d", "Leaving", "--hold-period", "1s", "L0=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, gone);
    EXPECT_LT(clock.NowMicros() - start, 500'000u) << "polled at 100 ms";

    StopAfter(10'000'000, kTerminate);  // should the hold not notice, it still ends
    start = clock.NowMicros();
    r = Run({"set", "-d", "Leaving too", "L0=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, gone);
    EXPECT_LT(clock.NowMicros() - start, 500'000u);

    // A failing call on a device that is still there says nothing of unplugging.
    r = Run({"set", "-d", "Failing", "L0=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pinvane-cli: FT_Write : FT_IO_ERROR (Sta=4)\n");
}

// The cases above in getopt's other spellings: --opt=V, bundled flags with a value (-In 2),
// -tDUR, and -- before operands that look like options.
TEST_F(Cli, TheseEndingsHoldInGetoptsSpellings)
{
    Use(sim::Bench().Ft232h("Board").Loopback().SquareWave("GPIOH4", 20).Hold("GPIOH7", sim::Low));
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::size_t lines;  // of standard output
    };
    const Case cases[] = {
        {{"mon", "--idle-timeout=0", "--num-events=2", "H4"}, "", 0, 2},
        {{"mon", "-In", "2", "--idle-timeout", "0", "12"}, "", 0, 3},
        {{"set", "-t10ms,0", "--hold-period=30ms", "--", "\"L0\"=1"}, "", 0, 0},
        {{"get", "--", "0", "15"}, "", 0, 1},
        {{"-v"}, "", 0, 1},
        {{"run", "--", "-"}, "sleep 1ms\nexpect 15=0\n", 0, 2},  // the device's line and the result
        {{"get", "--", "L0", "ADBUS0"}, "", 2, 0},
        {{"set", "--hold-period=0", "--", "L0=7"}, "", 2, 0},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.args.front() << " " << c.args.back() << ": " << r.err;
        EXPECT_EQ(Lines(r.out).size(), c.lines) << c.args.front() << " " << c.args.back();
    }
}

}  // namespace

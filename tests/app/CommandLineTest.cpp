// What the command line asks for, and what it refuses.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Takes the list by value so the program name can go in front, as `main` gets it. The array has no
// null pointer after its last entry, so parsing has to go by the count. The vector is gone on
// return, but the literals its pointers lead to live on.
CommandLine Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "pinvane");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// One accepted command line and what must come of it. `fastExchange` stands last with a default,
// so rows that don't ask for it leave it out. There is no error field, because each row must parse
// with an empty error.
struct Understood {
    std::vector<const char*> args;
    std::string driver;
    std::string scenarioPath;
    bool help;
    bool version;
    bool fastExchange = false;
};

}  // namespace

TEST(CommandLine, UnderstandsEveryForm)
{
    // An empty driver name means that no driver was chosen; a bare `--simulate` chooses `sim` with
    // an empty path. In `--simulate=a=b.toml` only the first '=' separates, so the path keeps the
    // second one.
    const Understood cases[] = {
        {{}, "", "", false, false},
        {{"--driver=d2xx"}, "d2xx", "", false, false},
        {{"--driver=libftdi"}, "libftdi", "", false, false},
        {{"--driver=sim"}, "sim", "", false, false},
        {{"--driver", "d2xx"}, "d2xx", "", false, false},
        {{"--simulate"}, "sim", "", false, false},
        {{"--simulate=bench.toml"}, "sim", "bench.toml", false, false},
        // The last choice counts, and leaves nothing of an earlier one behind.
        {{"--simulate=bench.toml", "--driver=d2xx"}, "d2xx", "", false, false},
        {{"--simulate=bench.toml", "--simulate"}, "sim", "", false, false},
        {{"--driver=libftdi", "--simulate=a=b.toml"}, "sim", "a=b.toml", false, false},
        {{"--help"}, "", "", true, false},
        {{"-h"}, "", "", true, false},
        {{"--version"}, "", "", false, true},
        {{"--driver=sim", "--version"}, "sim", "", false, true},
        {{"--fast-exchange", "--simulate"}, "sim", "", false, false, true},
    };
    // `substr(9)` drops the nine characters of `--driver=`, which leaves `libftdi` to look up. One
    // such argument is enough to skip the whole row, even where a later `--simulate` would have
    // replaced that driver.
    for (const Understood& c : cases) {
        // A build without a backend (libftdi on Windows) refuses its name, as the next test shows.
        if (std::any_of(c.args.begin(), c.args.end(),
                        [](std::string_view a) { return a.starts_with("--driver=") && FindDriverRow(a.substr(9)) == nullptr; }))
            continue;
        const CommandLine line = Parse(c.args);
        std::string joined;
        for (const char* a : c.args)
            joined += std::string(a) + " ";
        // Names the row in every failure below; the row without arguments gives an empty trace.
        SCOPED_TRACE(joined);
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.driver.name, c.driver);
        EXPECT_EQ(line.driver.scenarioPath, c.scenarioPath);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.fastExchange, c.fastExchange);
    }
}

TEST(CommandLine, RefusesWhatItDoesNotKnowAndSaysWhat)
{
    // Asked for at run time, so the expected messages fit whichever backends this build has.
    const std::string names = DriverNameList();  // "d2xx, libftdi or sim" where all three are built
    // Names are matched by case, and a missing value gets the same message as an empty one. In the
    // escape rows each control byte becomes one '?' and the printable rest stays: ESC and BEL
    // around `]0;owned` give `?]0;owned?`. A hex digit typed right after `\x1b` would become part
    // of that escape.
    const std::pair<std::vector<const char*>, std::string> cases[] = {
        {{"--driver=ftdi"}, "unknown driver 'ftdi' (use " + names + ")"},
        {{"--driver=D2XX"}, "unknown driver 'D2XX' (use " + names + ")"},
        {{"--driver="}, "--driver needs a name (" + names + ")"},
        {{"--driver"}, "--driver needs a name (" + names + ")"},
        {{"--simulate="}, "--simulate= needs a scenario file"},
        {{"--verbose"}, "unknown argument '--verbose'"},
        {{"scenario.toml"}, "unknown argument 'scenario.toml'"},
        // The first fault is the one reported, even after a good --help.
        {{"--help", "--bogus", "--worse"}, "unknown argument '--bogus'"},
        // Printed to a terminal: no escape sequence gets through.
        {{"--\x1b]0;owned\a"}, "unknown argument '--?]0;owned?'"},
        {{"--driver", "\x1b[2J"}, "unknown driver '?[2J' (use " + names + ")"},
    };
    for (const auto& [args, error] : cases)
        EXPECT_EQ(Parse(args).error, error);
}

// The names and the usage come from the driver table: every row is offered, in --help and in the
// errors that list the names.
TEST(CommandLine, UsageAndErrorsNameEveryBackendOfTheTable)
{
    const std::string usage = UsageText("pinvane");
    for (const DriverRow* row : DriverRows()) {
        SCOPED_TRACE(row->name);
        // The space after the name matters: without it `sim` would be found inside `--simulate`
        // even if its own row were missing.
        EXPECT_NE(usage.find(std::string(row->name) + " "), std::string::npos) << usage;
        EXPECT_NE(usage.find(row->summary), std::string::npos) << usage;
        // `nope` must stay a name that no row has, or there would be no error to search.
        EXPECT_NE(Parse({"--driver=nope"}).error.find(row->name), std::string::npos);
    }
    EXPECT_NE(usage.find("--fast-exchange"), std::string::npos);
}

TEST(CommandLine, TimescaleTakesAStepReadersAccept)
{
    // Steps are compared in picoseconds: 100 us is 100 * 1,000,000. The number and unit may have a
    // space between them within one argument.
    const struct {
        std::vector<const char*> args;
        std::uint64_t picos;  // 0: none
        std::string error;
    } cases[] = {
        {{"--timescale=100us"}, 100'000'000, ""},
        {{"--timescale", "1 ms"}, 1'000'000'000, ""},
        {{}, 0, ""},
        {{"--timescale=5ms"}, 0, "--timescale takes 1, 10 or 100 of s, ms, us, ns or ps, such as 1ms, not '5ms'"},
        {{"--timescale"}, 0, "--timescale needs a time step"},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.args);
        // The message shows the expected error, not `args[0]`, since one row has no arguments.
        EXPECT_EQ(line.timescale ? line.timescale->picos : 0, c.picos) << c.error;
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLine, RecordTakesAFileInEitherFormAndTheLastOneCounts)
{
    // The separate form takes exactly one argument as its value, so the `--simulate` after
    // `pins.vcd` is still read as an option. A refused row leaves the path empty.
    const struct {
        std::vector<const char*> args;
        std::string recordPath;
        std::string error;
    } cases[] = {
        {{"--record=pins.vcd"}, "pins.vcd", ""},
        {{"--record", "pins.vcd", "--simulate"}, "pins.vcd", ""},
        {{"--record=a.vcd", "--record=b.vcd"}, "b.vcd", ""},
        {{"--record="}, "", "--record needs a file name"},
        {{"--record"}, "", "--record needs a file name"},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.args);
        // `args[0]` is read when a check fails, so every row here needs at least one argument.
        EXPECT_EQ(line.recordPath, c.recordPath) << c.args[0];
        EXPECT_EQ(line.error, c.error) << c.args[0];
    }
}

TEST(CommandLine, BoardTakesAFileInEitherFormAndTheLastOneCounts)
{
    // The last row shows that the option may be left out: the path stays empty and nothing is
    // refused.
    const struct {
        std::vector<const char*> args;
        std::string boardPath;
        std::string error;
    } cases[] = {
        {{"--board=loop.toml"}, "loop.toml", ""},
        {{"--board", "loop.toml", "--simulate"}, "loop.toml", ""},
        {{"--board=a.toml", "--board=b.toml"}, "b.toml", ""},
        {{"--board="}, "", "--board needs a file name"},
        {{"--board"}, "", "--board needs a file name"},
        {{"--simulate"}, "", ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.args);
        EXPECT_EQ(line.boardPath, c.boardPath) << c.args[0];
        EXPECT_EQ(line.error, c.error) << c.args[0];
    }
    EXPECT_NE(UsageText("pinvane").find("--board=FILE"), std::string::npos);
}

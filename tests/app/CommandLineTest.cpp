// What the command line asks for, and what it refuses.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CommandLine Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "pinvane");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

struct Understood {
    std::vector<const char*> args;
    CommandLine::Driver driver;
    std::string scenarioPath;
    bool help;
    bool version;
};

} // namespace

TEST(CommandLine, UnderstandsEveryForm)
{
    using D = CommandLine::Driver;
    const Understood cases[] = {
        {{}, D::Default, "", false, false},
        {{"--driver=d2xx"}, D::D2xx, "", false, false},
        {{"--driver=libftdi"}, D::LibFtdi, "", false, false},
        {{"--driver=sim"}, D::Sim, "", false, false},
        {{"--driver", "d2xx"}, D::D2xx, "", false, false},
        {{"--simulate"}, D::Sim, "", false, false},
        {{"--simulate=bench.toml"}, D::Sim, "bench.toml", false, false},
        // The last choice counts, and leaves nothing of an earlier one behind.
        {{"--simulate=bench.toml", "--driver=d2xx"}, D::D2xx, "", false, false},
        {{"--simulate=bench.toml", "--simulate"}, D::Sim, "", false, false},
        {{"--driver=libftdi", "--simulate=a=b.toml"}, D::Sim, "a=b.toml", false, false},
        {{"--help"}, D::Default, "", true, false},
        {{"-h"}, D::Default, "", true, false},
        {{"--version"}, D::Default, "", false, true},
        {{"--driver=sim", "--version"}, D::Sim, "", false, true},
    };
    for (const Understood& c : cases) {
        const CommandLine line = Parse(c.args);
        std::string joined;
        for (const char* a : c.args)
            joined += std::string(a) + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.driver, c.driver);
        EXPECT_EQ(line.scenarioPath, c.scenarioPath);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
    }
}

TEST(CommandLine, RefusesWhatItDoesNotKnowAndSaysWhat)
{
    const std::pair<std::vector<const char*>, std::string> cases[] = {
        {{"--driver=ftdi"}, "unknown driver 'ftdi' (use d2xx, libftdi or sim)"},
        {{"--driver=D2XX"}, "unknown driver 'D2XX' (use d2xx, libftdi or sim)"},
        {{"--driver="}, "--driver needs a name (d2xx, libftdi or sim)"},
        {{"--driver"}, "--driver needs a name (d2xx, libftdi or sim)"},
        {{"--simulate="}, "--simulate= needs a scenario file"},
        {{"--verbose"}, "unknown argument '--verbose'"},
        {{"scenario.toml"}, "unknown argument 'scenario.toml'"},
        // The first fault is the one reported, even after a good --help.
        {{"--help", "--bogus", "--worse"}, "unknown argument '--bogus'"},
    };
    for (const auto& [args, error] : cases)
        EXPECT_EQ(Parse(args).error, error);
}

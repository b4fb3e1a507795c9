#pragma once
// What the program was asked for on its command line.
#include <string>

struct CommandLine {
    enum class Driver { Default, D2xx, LibFtdi, Sim };

    Driver driver = Driver::Default;
    std::string scenarioPath;  // with Driver::Sim: a scenario file, empty for the built-in one
    bool help = false;
    bool version = false;
    std::string error;         // non-empty: the arguments were not understood
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The text of --help, for the program named `program`.
std::string UsageText(const std::string& program);

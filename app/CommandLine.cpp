#include "CommandLine.h"

#include <string_view>

namespace {

// The driver named by --driver; false when the name is none of ours.
bool SetDriver(CommandLine& line, std::string_view name)
{
    if (name == "d2xx")
        line.driver = CommandLine::Driver::D2xx;
    else if (name == "libftdi")
        line.driver = CommandLine::Driver::LibFtdi;
    else if (name == "sim")
        line.driver = CommandLine::Driver::Sim;
    else
        return false;
    line.scenarioPath.clear();
    return true;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    constexpr std::string_view driverEq = "--driver=";
    constexpr std::string_view simulateEq = "--simulate=";

    CommandLine line;
    for (int i = 1; i < argc && line.error.empty(); ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--simulate") {
            // The last choice counts, so a bare --simulate after --simulate=FILE is the built-in scenario.
            SetDriver(line, "sim");
        } else if (arg.starts_with(simulateEq)) {
            SetDriver(line, "sim");
            line.scenarioPath = arg.substr(simulateEq.size());
            if (line.scenarioPath.empty())
                line.error = "--simulate= needs a scenario file";
        } else if (arg == "--driver" || arg.starts_with(driverEq)) {
            // Both "--driver=NAME" and "--driver NAME", as with other long options.
            std::string_view name;
            if (arg != "--driver")
                name = arg.substr(driverEq.size());
            else if (i + 1 < argc)
                name = argv[++i];
            if (name.empty())
                line.error = "--driver needs a name (d2xx, libftdi or sim)";
            else if (!SetDriver(line, name))
                line.error = "unknown driver '" + std::string(name) + "' (use d2xx, libftdi or sim)";
        } else {
            line.error = "unknown argument '" + std::string(arg) + "'";
        }
    }
    return line;
}

std::string UsageText(const std::string& program)
{
    return "Usage: " + program + " [OPTION]...\n"
           "Test the 16 MPSSE GPIO pins of an FTDI USB chip (FT232H, FT2232H).\n"
           "\n"
           "  --driver=NAME      use this driver: d2xx (the vendor's libftd2xx), libftdi, or sim\n"
           "  --simulate[=FILE]  use the simulated chip, with a scenario file or the built-in one\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Without --driver the vendor's library is used when it is installed, else libftdi.\n"
           "The exit status is 2 when the arguments are wrong or the driver asked for cannot be used.\n";
}

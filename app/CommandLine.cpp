#include "CommandLine.h"

#include <string_view>

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--simulate") {
            line.driver = CommandLine::Driver::Sim;
        } else if (arg.starts_with("--simulate=")) {
            line.driver = CommandLine::Driver::Sim;
            line.scenarioPath = arg.substr(std::string_view("--simulate=").size());
            if (line.scenarioPath.empty())
                line.error = "--simulate= needs a scenario file";
        } else if (arg.starts_with("--driver=")) {
            const std::string_view name = arg.substr(std::string_view("--driver=").size());
            if (name == "d2xx")
                line.driver = CommandLine::Driver::D2xx;
            else if (name == "libftdi")
                line.driver = CommandLine::Driver::LibFtdi;
            else if (name == "sim")
                line.driver = CommandLine::Driver::Sim;
            else
                line.error = "unknown driver '" + std::string(name) + "' (use d2xx, libftdi or sim)";
        } else {
            line.error = "unknown argument '" + std::string(arg) + "'";
        }
        if (!line.error.empty())
            break;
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
           "  --help             show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Without --driver the vendor's library is used when it is installed, else libftdi.\n";
}

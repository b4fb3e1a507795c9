#include "CommandLine.h"

#include "driver/table/DriverOptions.h"

#include <string_view>

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc && line.error.empty(); ++i) {
        const std::string_view arg = argv[i];
        if (TakeDriverOption(argc, argv, i, line.driver, line.error))
            continue;
        if (arg == "--help" || arg == "-h")
            line.help = true;
        else if (arg == "--version")
            line.version = true;
        else if (arg == "--fast-exchange")
            line.fastExchange = true;
        else
            line.error = "unknown argument '" + std::string(arg) + "'";
    }
    return line;
}

std::string UsageText(const std::string& program)
{
    return "Usage: " + program + " [OPTION]...\n"
           "Test the 16 MPSSE GPIO pins of an FTDI USB chip (FT232H, FT2232H).\n"
           "\n" +
           DriverOptionsUsage() +
           "  --fast-exchange    exchange the pins in one write and one read with Send Immediate\n"
           "                     (changes the bytes on the wire; off by default)\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n" +
           DefaultDriverText() +
           "The exit status is 2 when the arguments are wrong or the driver asked for cannot be used.\n";
}

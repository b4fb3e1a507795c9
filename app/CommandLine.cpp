#include "CommandLine.h"

#include "driver/PrintableText.h"
#include "driver/table/DriverOptions.h"

#include <string_view>

namespace {

constexpr std::string_view kRecordEq = "--record=";

// Both "--record=FILE" and "--record FILE"; the last one counts.
void TakeRecordPath(int argc, const char* const* argv, int& i, CommandLine& line)
{
    const std::string_view arg = argv[i];
    std::string_view path;
    if (arg != "--record")
        path = arg.substr(kRecordEq.size());
    else if (i + 1 < argc)
        path = argv[++i];
    if (path.empty())
        line.error = "--record needs a file name";
    else
        line.recordPath = path;
}

}  // namespace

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
        else if (arg == "--watch-devices")
            line.watchDevices = true;
        else if (arg == "--record" || arg.starts_with(kRecordEq))
            TakeRecordPath(argc, argv, i, line);
        else
            line.error = "unknown argument '" + PrintableText(std::string(arg)) + "'";  // goes to a terminal
    }
    return line;
}

std::string UsageText(const std::string& program)
{
    return "Usage: " + program +
           " [OPTION]...\n"
           "Test the 16 MPSSE GPIO pins of an FTDI USB chip (FT232H, FT2232H).\n"
           "\n" +
           DriverOptionsUsage() +
           "  --fast-exchange    exchange the pins in one write and one read with Send Immediate,\n"
           "                     and send it after each sync byte at Open\n"
           "                     (changes the bytes on the wire; off by default)\n"
           "  --record=FILE      record every pin cycle of every Open to FILE (VCD, 1 us steps)\n"
           "  --watch-devices    keep the device list current while no device is open, as\n"
           "                     devices are plugged in and out (off by default; F5 or the\n"
           "                     window menu's Rescan devices lists again at any time)\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n" +
           DefaultDriverText() +
           "Outputs that read back other than they drive are marked in the window for 2 s (always on;\n"
           "the mark changes nothing the program sends).\n"
           "The exit status is 2 when the arguments are wrong, the driver asked for cannot be used\n"
           "or the recording cannot be created.\n";
}

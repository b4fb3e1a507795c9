#include "CommandLine.h"

#include "driver/PrintableText.h"
#include "driver/table/DriverOptions.h"

#include <string_view>

namespace {

// Both "--name=VALUE" and "--name VALUE"; the last one counts. False when `argv[i]` is not the option.
bool TakeValue(int argc, const char* const* argv, int& i, std::string_view name, std::string_view& value)
{
    const std::string_view arg = argv[i];
    if (arg == name) {
        value = i + 1 < argc ? std::string_view(argv[++i]) : std::string_view();
        return true;
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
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
        else if (std::string_view value; TakeValue(argc, argv, i, "--record", value)) {
            if (value.empty())
                line.error = "--record needs a file name";
            else
                line.recordPath = value;
        } else if (TakeValue(argc, argv, i, "--timescale", value)) {
            line.timescale = VcdTimescale::Parse(value);
            if (!line.timescale)
                line.error = "--timescale takes 1, 10 or 100 of s, ms, us, ns or ps, such as 1ms, not '" +
                             PrintableText(std::string(value)) + "'";
        } else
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
           "  --record=FILE      record every pin cycle of every Open to FILE (VCD, 1 ms steps)\n"
           "  --timescale=STEP   the recording's time step: 1, 10 or 100 of s, ms, us, ns, ps\n"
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

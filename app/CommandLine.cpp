/*
 * Declares the window's options once and derives from them both the parsing of the command line
 * and the --help text. One static WindowOptions holds the declarations and a list of pointers to
 * them, the driver's options ahead of its own. ParseCommandLine hands that list to ParseLine, then
 * matches each option given by its declaration's address to fill a CommandLine. WindowOptionDecls
 * and UsageText read the same list.
 */
#include "CommandLine.h"

#include "driver/PrintableText.h"
#include "driver/table/DriverOptions.h"

#include <vector>

namespace {

// A new option needs a member here, its address in the list the constructor builds, and a branch
// in ParseCommandLine. Without the list entry neither the parser nor the help is given it; without
// the branch it is parsed and then has no effect.
struct WindowOptions {
    OptionDecl fastExchange{.longName = "fast-exchange",
                            .help = "exchange the pins in one write and one read with Send Immediate,\n"
                                    "and send it after each sync byte at Open\n"
                                    "(changes the bytes on the wire; off by default)"};
    // An empty name is refused, here and for --board, because main takes an empty path as the
    // option not given and would start without the file and say nothing.
    OptionDecl record{
        .longName = "record",
        .argument = "FILE",
        .help = "record every pin cycle of every Open to FILE (VCD, 1 ms steps)",
        .needs = "a file name",
        .check = [](const std::string& path) -> std::string { return path.empty() ? "--record needs a file name" : ""; },
        .completion = "@file"};
    OptionDecl timescale{.longName = "timescale",
                         .argument = "STEP",
                         .help = "the recording's time step: 1, 10 or 100 of s, ms, us, ns, ps",
                         .needs = "a time step",
                         .check = [](const std::string& step) -> std::string {
                             // ParseCommandLine calls the same Parse on the value again, so a step
                             // accepted here also yields a value there.
                             if (VcdTimescale::Parse(step))
                                 return "";
                             return "--timescale takes 1, 10 or 100 of s, ms, us, ns or ps, such as 1ms, not '" +
                                    PrintableText(step) + "'";
                         }};
    OptionDecl watchDevices{.longName = "watch-devices",
                            .help = "keep the device list current while no device is open, as\n"
                                    "devices are plugged in and out (off by default; F5 or the\n"
                                    "window menu's Rescan devices lists again at any time)"};
    OptionDecl anyPort{.longName = "any-port",
                       .help = "open each interface as the port it is: 8 MPSSE pins on FT4232H A/B,\n"
                               "12 on FT2232D A, bit-bang D0-D7 on FT232R and FT-X, xDBUS0-7\n"
                               "on FT4232H C/D and FT2232D B; the boxes of pins the port lacks\n"
                               "are disabled and say why, and --record has them unknown (x)\n"
                               "(changes what Open sends and what the window shows and records;\n"
                               "the desktop entry passes it. Off by default: every device is\n"
                               "driven as the 16-pin MPSSE, and any other gives MPSSE sync\n"
                               "fault.)"};
    OptionDecl cbus{.longName = "cbus",
                    .help = "with --any-port (which it implies): the CBUS bit-bang port of\n"
                            "FT232R, FT-X and FT232H instead of the data pins; only the pins\n"
                            "the EEPROM sets up as I/O can be outputs. On an FT232H it is the\n"
                            "only way to ACBUS8/9, and it leaves the MPSSE: ACBUS0-7 and\n"
                            "ADBUS drop their outputs (changes what Open sends; off by default)"};
    OptionDecl board{
        .longName = "board",
        .argument = "FILE",
        .help = "the board file of the device (as pinvane-cli's): its pins' net names\n"
                "beside their rows and in their tooltips, while the device chosen\n"
                "is the one it describes, and a question before a pin it leaves\n"
                "alone becomes an output (only adds: what is sent is what the\n"
                "boxes say)",
        .needs = "a file name",
        .check = [](const std::string& path) -> std::string { return path.empty() ? "--board needs a file name" : ""; },
        .completion = "@file"};
    OptionDecl help{.shortName = 'h', .longName = "help", .help = "show this help and exit"};
    OptionDecl version{.longName = "version", .help = "show the version and exit"};
    // Points at the members above and at the driver's declarations, and owns neither. A copy of
    // this struct would still point into the object it was copied from.
    std::vector<const OptionDecl*> all;

    WindowOptions()
    {
        const auto driver = DriverOptionDecls();
        all.assign(driver.begin(), driver.end());
        all.insert(all.end(), {&fastExchange, &record, &timescale, &watchDevices, &anyPort, &cbus, &board, &help, &version});
    }
};

// Built on the first call and the same object ever after. ParseCommandLine relies on that: a
// second instance's addresses would not match.
const WindowOptions& Options()
{
    static const WindowOptions options;
    return options;
}

}  // namespace

// The span views the static object's vector, so it stays valid after the call returns.
std::span<const OptionDecl* const> WindowOptionDecls() { return Options().all; }

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    // Leaves out the program name. With argc 3 the two arguments after argv[0] are taken; with
    // argc 0 the offset is 0 too, so the range is empty rather than starting past its end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const WindowOptions& o = Options();
    const ParsedLine parsed = ParseLine(args, o.all, {.unknown = "unknown argument", .operands = false});
    CommandLine line;
    // The loop below runs even when there is an error, so a caller has to look at error before the
    // other fields, as main does.
    line.error = parsed.error;
    for (const GivenOption& given : parsed.options) {
        if (TakeDriverChoice(given, line.driver))
            continue;
        // Compares addresses, not names. --cbus sets anyPort as well, so giving --any-port beside
        // it, before or after, changes nothing.
        if (given.option == &o.fastExchange)
            line.fastExchange = true;
        else if (given.option == &o.record)
            line.recordPath = given.value;  // the last one counts
        else if (given.option == &o.timescale)
            line.timescale = VcdTimescale::Parse(given.value);
        else if (given.option == &o.watchDevices)
            line.watchDevices = true;
        else if (given.option == &o.anyPort)
            line.anyPort = true;
        else if (given.option == &o.cbus)
            line.anyPort = line.cbus = true;
        else if (given.option == &o.board)
            line.boardPath = given.value;  // the last one counts
        else if (given.option == &o.help)
            line.help = true;
        else if (given.option == &o.version)
            line.version = true;
    }
    return line;
}

// The option rows come from the shared list; the prose around them is written by hand and has to
// follow changes elsewhere, such as the status 2 that main returns.
std::string UsageText(const std::string& program)
{
    return "Usage: " + program +
           " [OPTION]...\n"
           "Test the 16 MPSSE GPIO pins of an FTDI USB chip (FT232H, FT2232H);\n"
           "with --any-port, the GPIO port of every FTDI chip and interface.\n"
           "\n" +
           OptionsUsage(Options().all, 2, 25) + "\n" + DefaultDriverText() +
           "Outputs that read back other than they drive are marked in the window for 2 s (always on;\n"
           "the mark changes nothing the program sends).\n"
           "The window menu's Pin functions shows what the open device's EEPROM does to its pins\n"
           "(always there; it reads the EEPROM when chosen, or at each Open with --any-port, and\n"
           "never writes it).\n"
           "The pin boxes' tooltips (with --any-port, with --board, or once the EEPROM is read) and\n"
           "the Nets column (with --board) only add to the window; they change nothing it sends.\n"
           "The exit status is 2 when the arguments are wrong, the driver asked for cannot be used,\n"
           "the recording cannot be created or the board file is wrong (FILE:LINE: what).\n";
}

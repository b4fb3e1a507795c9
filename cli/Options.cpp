#include "Options.h"

#include "Duration.h"
#include "driver/table/DriverOptions.h"

#include <charconv>
#include <string_view>

namespace cli {

namespace {

constexpr const char* kVerbs[] = {"detect", "info", "get", "set", "mon", "run", "probe"};

// An option that takes a value: its spellings and the verbs it belongs to ("" = every verb).
struct ValueOption {
    const char* shortName;  // "" when none
    const char* longName;
    const char* verb;
};

constexpr ValueOption kValueOptions[] = {
    {"-d", "--device", ""},        {"", "--hold-period", "set"}, {"-t", "--toggle", "set"},
    {"", "--period", "mon"},       {"-F", "--format", "mon"},    {"-n", "--num-events", "mon"},
    {"", "--idle-timeout", "mon"}, {"-e", "--edges", "mon"},     {"", "--vcd", "mon"},
};

bool IsVerb(std::string_view word)
{
    for (const char* verb : kVerbs) {
        if (word == verb)
            return true;
    }
    return false;
}

std::optional<std::uint64_t> Duration(const std::string& option, const std::string& value, std::string& error)
{
    const auto micros = ParseDuration(value);
    if (!micros)
        error = "invalid period '" + value + "' for " + option + " (a number of ms, or with us, ms, s or m)";
    return micros;
}

void TakeValue(Options& o, const std::string& name, const std::string& value)
{
    if (name == "--device") {
        o.device = value;
    } else if (name == "--hold-period") {
        o.holdMicros = Duration(name, value, o.error);
    } else if (name == "--toggle") {
        std::string_view rest = value;
        o.toggleMicros.clear();
        while (o.error.empty()) {
            const std::size_t comma = rest.find(',');
            const auto micros = Duration(name, std::string(rest.substr(0, comma)), o.error);
            if (micros)
                o.toggleMicros.push_back(*micros);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    } else if (name == "--period") {
        if (const auto micros = Duration(name, value, o.error))
            o.periodMicros = *micros;
    } else if (name == "--idle-timeout") {
        o.idleMicros = Duration(name, value, o.error);
    } else if (name == "--vcd") {
        if (value.empty())
            o.error = "--vcd needs a file name";
        else
            o.vcdPath = value;
    } else if (name == "--format") {
        o.format = value;
    } else if (name == "--num-events") {
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc() || end != value.data() + value.size() || n == 0)
            o.error = "invalid number of events '" + value + "'";
        else
            o.numEvents = n;
    } else if (name == "--edges") {
        if (value != "rising" && value != "falling" && value != "both")
            o.error = "invalid edges '" + value + "' (rising, falling or both)";
        else
            o.edges = value;
    }
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args)
{
    Options o;
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    const int argc = static_cast<int>(argv.size());
    // Options of a verb are checked against it once the verb is known.
    std::vector<std::pair<std::string, std::string>> verbOptions;  // long name, verb
    bool operandsOnly = false;

    for (int i = 0; i < argc && o.error.empty(); ++i) {
        const std::string arg = argv[i];
        if (operandsOnly || arg == "-" || arg.empty() || arg[0] != '-') {
            if (o.verb.empty()) {
                if (!IsVerb(arg)) {
                    o.error = "unknown verb '" + arg + "' (detect, info, get, set, mon, run or probe)";
                    break;
                }
                o.verb = arg;
            } else {
                o.operands.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        if (TakeDriverOption(argc, argv.data(), i, o.driver, o.error))
            continue;
        if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--numeric") {
            o.numeric = true;
            verbOptions.emplace_back(arg, "get");
        } else if (arg == "-i" || arg == "--interactive") {
            o.interactive = true;
            verbOptions.emplace_back("--interactive", "run");
        } else if (arg == "-I" || arg == "--initial-state") {
            o.initialState = true;
            verbOptions.emplace_back("--initial-state", "mon");
        } else {
            const ValueOption* found = nullptr;
            std::string value;
            bool haveValue = false;
            for (const ValueOption& option : kValueOptions) {
                const std::string longName = option.longName;
                if (arg == longName || (*option.shortName != '\0' && arg == option.shortName)) {
                    found = &option;
                } else if (arg.starts_with(longName + "=")) {
                    found = &option;
                    value = arg.substr(longName.size() + 1);
                    haveValue = true;
                } else if (*option.shortName != '\0' && arg.size() > 2 && arg.starts_with(option.shortName)) {
                    found = &option;  // -dVALUE
                    value = arg.substr(2);
                    haveValue = true;
                }
                if (found != nullptr)
                    break;
            }
            if (found == nullptr) {
                o.error = "unknown option '" + arg + "'";
                break;
            }
            if (!haveValue) {
                if (i + 1 >= argc) {
                    o.error = std::string(found->longName) + " needs a value";
                    break;
                }
                value = argv[++i];
            }
            TakeValue(o, found->longName, value);
            if (*found->verb != '\0')
                verbOptions.emplace_back(found->longName, found->verb);
        }
    }
    if (!o.error.empty() || o.help || o.version)
        return o;
    if (o.verb.empty()) {
        o.error = "no verb given (detect, info, get, set, mon, run or probe)";
        return o;
    }
    for (const auto& [option, verb] : verbOptions) {
        if (verb != o.verb) {
            o.error = option + " is an option of '" + verb + "', not of '" + o.verb + "'";
            return o;
        }
    }
    if (o.verb == "detect" && o.device)
        o.error = "detect lists every device; it takes no --device";
    else if ((o.verb == "detect" || o.verb == "info") && !o.operands.empty())
        o.error = o.verb + " takes no operands";
    else if (o.verb == "set" && o.operands.empty())
        o.error = "set needs at least one PIN=VALUE";
    else if (o.verb == "run" && o.interactive && !(o.operands.empty() || (o.operands.size() == 1 && o.operands[0] == "-")))
        o.error = "run -i reads its lines from standard input; it takes no script file";
    else if (o.verb == "run" && !o.interactive && o.operands.size() != 1)
        o.error = "run needs one script file, or - for standard input";
    return o;
}

std::string UsageText()
{
    return "Usage: pinvane-cli [OPTION]... VERB [ARG]...\n"
           "Drive and read the 16 MPSSE GPIO pins of an FTDI USB chip from scripts.\n"
           "\n"
           "Verbs:\n"
           "  detect                   list the devices\n"
           "  info                     the chip's pins, their names and what each group can do\n"
           "  get [PIN]...             read the pins (all 16 when none is named)\n"
           "  set PIN=VALUE...         drive pins (1/0, high/low, on/off, active/inactive; in = input)\n"
           "                           and hold them until SIGINT or SIGTERM\n"
           "  mon [PIN]...             print one line per edge of the pins\n"
           "  run SCRIPT|-             run a board test script (set, get, expect, wait, toggle)\n"
           "  run -i                   run each line of standard input as it arrives, answering each\n"
           "  probe [PIN]...           walking one and walking zero: stuck and tied pins\n"
           "\n"
           "Pins: L0-L7 and H0-H7 (GPIOL, GPIOH), or the chip's own names (ADBUS0-7, ACBUS0-7;\n"
           "BDBUS0-7, BCBUS0-7 on interface B).\n"
           "\n"
           "Options for every verb:\n"
           "  -d, --device=DEV         the device: its index (as detect prints it), its description,\n"
           "                           serial:TEXT, or usb:BUS-PORT (libftdi); needed when several are attached\n"
           "      --json               JSON Lines on standard output, one object per line\n" +
           DriverOptionsUsage(6, 27) +
           "  -h, --help               show this help and exit\n"
           "      --version            show the version and exit\n"
           "\n"
           "get:  --numeric            print 1 and 0 instead of active and inactive\n"
           "set:  --hold-period=DUR    hold the pins this long, then exit\n"
           "      -t, --toggle=DUR[,DUR]...  toggle the outputs after each period; a last period of 0\n"
           "                           ends the program, else the sequence repeats\n"
           "mon:  --period=DUR         read the pins this often (default: as fast as the exchange goes)\n"
           "      -e, --edges=EDGES    rising, falling or both (default)\n"
           "      -F, --format=FORMAT  %o pin number, %l name, %c device, %e 1 rising 2 falling, %E edge,\n"
           "                           %S seconds, %U UTC time, %L local time, %% a percent sign\n"
           "      -I, --initial-state  print the levels before the first edge\n"
           "      -n, --num-events=N   exit after N edges\n"
           "      --idle-timeout=DUR   exit after DUR without an edge\n"
           "      --vcd=FILE           record every reading to FILE (VCD, 1 us steps), as the window does\n"
           "run:  -i, --interactive    open first, then run each line as it arrives and answer it at once\n"
           "\n"
           "DUR is a number of milliseconds, or with a unit: us, ms, s, m.\n" +
           DefaultDriverText() +
           "Opening a device resets it, which leaves every pin an input; pinvane-cli sends Send Immediate\n"
           "after each sync byte and exchanges the pins in one write and one read with it.\n"
           "\n"
           "Exit status: 0 done, 1 a driver call failed, 2 usage error, 3 an expect, probe or\n"
           "read-back found a difference, 4 device not found or ambiguous, 5 access denied,\n"
           "6 the MPSSE did not answer the sync.\n";
}

}  // namespace cli

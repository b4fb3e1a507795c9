/*
 * Holds the two tables that describe the command line: the verbs, each with its operand rules,
 * help text and the function that runs it, and the options, each with the verbs that take it and,
 * for many, a check of its value. A check returns an empty text for a good value and the whole
 * error message for a bad one. The verb table is a constant array, while the option table is put
 * together on first use because the driver options are merged into it. Lookups return pointers
 * into these tables, or null for an unknown name.
 */
#include "Commands.h"

#include "Duration.h"
#include "Options.h"
#include "driver/table/DriverOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <sstream>
#include <vector>

namespace cli {

// The verbs, each in its own file.
int Detect(CSession& session);
// These declarations stay outside the unnamed namespace below: inside it they would name other
// functions, and the table would not link to the definitions in the verbs' own files.
int Info(CSession& session);
int Get(CSession& session);
int Set(CSession& session);
int Mon(CSession& session);
int Run(CSession& session);
int Probe(CSession& session);
int Hold(CSession& session);
int Release(CSession& session);
int Capture(CSession& session);

namespace {

// The operand rule of run depends on an option, which a minimum and maximum count cannot express.
// As with the checks, an empty text means the operands are accepted.
std::string RunOperands(const Options& o)
{
    if (o.Has("interactive")) {
        // With -i, "-" is allowed because it names standard input, which is read anyway; any other
        // operand would be a script file.
        if (o.operands.empty() || (o.operands.size() == 1 && o.operands[0] == "-"))
            return "";
        return "run -i reads its lines from standard input; it takes no script file";
    }
    // "-" counts as the one operand here, so "run -" passes and a bare "run" does not.
    return o.operands.size() == 1 ? "" : "run needs one script file, or - for standard input";
}

// In the order --help and the errors list them.
const Verb kVerbs[] = {
    {.name = "detect", .operands = "", .summary = "list the devices", .run = Detect},
    {.name = "info", .operands = "", .summary = "the chip's pins, their names and what each group can do", .run = Info},
    {.name = "get",
     .operands = "[PIN]...",
     .summary = "read the pins (all the port's when none is named)",
     .run = Get,
     .maxOperands = kAnyNumber,
     .completion = "@pins"},
    {.name = "set",
     .operands = "PIN=VALUE...",
     .summary = "drive pins (1/0, high/low, on/off, active/inactive; in = input)\nand hold them until SIGINT, SIGTERM or SIGHUP",
     .run = Set,
     .minOperands = 1,
     .maxOperands = kAnyNumber,
     .operandFault = "set needs at least one PIN=VALUE",
     .completion = "@assignments"},
    {.name = "mon",
     .operands = "[PIN]...",
     .summary = "print one line per edge of the pins",
     .run = Mon,
     .maxOperands = kAnyNumber,
     .completion = "@pins"},
    {.name = "run",
     .operands = "SCRIPT|-",
     .summary = "run a board test script (set, get, expect, wait, sleep, toggle);\n"
                "with -i, each line of standard input as it arrives, answering each",
     .run = Run,
     .checkOperands = RunOperands,
     .completion = "@file"},
    {.name = "probe",
     .operands = "[PIN]...",
     .summary = "walking one and walking zero: stuck and tied pins",
     .run = Probe,
     .maxOperands = kAnyNumber,
     .completion = "@pins"},
    {.name = "hold",
     .operands = "",
     .summary = "keep the device open, its pins as the commands set them: every other\n"
                "verb on it goes through this session until release or a signal",
     .run = Hold},
    {.name = "release", .operands = "", .summary = "end the session that holds the device", .run = Release},
    {.name = "capture",
     .operands = "[PIN]... -o FILE",
     .summary = "sample the pins (all when none is named) at the MPSSE's own pace\ninto FILE.sr (PulseView) or FILE.vcd",
     .run = Capture,
     .maxOperands = kAnyNumber,
     .completion = "@pins"},
};

using Check = std::function<std::string(const std::string&)>;

// The value comes as a view so that Periods can quote just the part at fault; the text built here
// is a copy, so the view need not outlive the call.
std::string InvalidPeriod(std::string_view value, const std::string& option)
{
    return "invalid period '" + std::string(value) + "' for " + option + " (a number of ms, or with us, ms, s or m)";
}

// The returned function holds its own copy of the option's name, as the argument is gone by the
// time a value is checked. This holds for the other makers of checks below as well.
Check Period(const std::string& option)
{
    return [option](const std::string& value) { return ParseDuration(value) ? std::string() : InvalidPeriod(value, option); };
}

// For a comma-separated list. ParseDurations reports through fault which part it could not read,
// and only that part is quoted, not the whole list.
Check Periods(const std::string& option)
{
    return [option](const std::string& value) {
        std::string_view fault;
        return ParseDurations(value, &fault) ? std::string() : InvalidPeriod(fault, option);
    };
}

// Accepts a whole decimal number from 1 up to the largest 64-bit value. The noun only words the
// message, such as "number of events".
Check Count(const std::string& noun)
{
    return [noun](const std::string& value) -> std::string {
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // All three tests are needed. "12x" parses as 12 but stops before the x, so end is not the
        // end of the text; a number too large for 64 bits sets ec; and 0 parses well but is
        // refused, which matters to capture, where 0 samples would mean no limit. "-1", "+1" and
        // an empty text fail in from_chars itself.
        if (ec != std::errc() || end != value.data() + value.size() || n == 0)
            return "invalid " + noun + " '" + value + "'";
        return "";
    };
}

// Accepts a value that equals one of the choices exactly, with upper and lower case told apart.
Check OneOf(const std::string& noun, const std::vector<std::string>& choices)
{
    return [noun, choices](const std::string& value) -> std::string {
        if (std::find(choices.begin(), choices.end(), value) != choices.end())
            return "";
        std::string list;
        // Joins the choices with commas and a final "or". For the three edges the separators are
        // "", ", " and " or ", which gives "rising, falling or both". A single choice gets no
        // separator, since the first test wins.
        for (std::size_t i = 0; i < choices.size(); ++i)
            list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
        return "invalid " + noun + " '" + value + "' (" + list + ")";
    };
}

// Checks the text only. Capture parses the rate again for its value and words the error the same
// way, so the two messages should be changed together.
Check RateCheck()
{
    return [](const std::string& value) -> std::string {
        return ParseRate(value) ? "" : "invalid rate '" + value + "' for --rate (samples a second: 100000, 100k, 1M)";
    };
}

// Refuses only the empty name. Whether the file can be opened or has a fitting extension is left
// to the verb that uses it.
Check FileName(const std::string& option)
{
    return [option](const std::string& value) -> std::string { return value.empty() ? option + " needs a file name" : ""; };
}

// Builds the table in three runs: options for verbs in general, then the driver options, then
// help, version and those of single verbs. In each entry verbs says who takes the option, in the
// form TakenBy reads: "mon capture" is these two alone, "-detect" is every verb but detect, and an
// empty list is every verb. Verb names here must match kVerbs letter for letter, as nothing in
// this function compares them.
std::vector<CliOption> MakeOptions()
{
    std::vector<CliOption> options = {
        {.decl = {.shortName = 'd',
                  .longName = "device",
                  .argument = "DEV",
                  .help = "the device: its index (as detect prints it), its description,\n"
                          "serial:TEXT, or usb:BUS-PORT (libftdi); needed when several are attached",
                  .completion = "@device"},
         .verbs = "-detect",
         .refusal = "detect lists every device; it takes no --device"},
        {.decl = {.longName = "json", .help = "JSON Lines on standard output, one object per line"}},
        {.decl = {.longName = "board",
                  .argument = "FILE",
                  .help = "the board file: the device, the pins' net names, active-low pins and the\n"
                          "intended wiring (default: pinvane/boards/SERIAL.toml in the user's\n"
                          "config folder, when there is one for the device)",
                  .needs = "a file name",
                  .check = FileName("--board"),
                  .completion = "@file"}},
        {.decl = {.longName = "session",
                  .help = "only through the session that holds the device (hold); without it\n"
                          "a verb goes through the session when there is one"},
         .verbs = "-detect info hold release",
         .refusal = "--session is for the verbs that open the device"},
        {.decl = {.longName = "cbus",
                  .help = "the interface's CBUS bit-bang port instead of its data pins (FT232R, FT-X,\n"
                          "FT232H: the CBUS pins the EEPROM sets up as I/O); on an FT232H it leaves\n"
                          "the MPSSE, so ACBUS0-7 drop their outputs"},
         .verbs = "-detect",
         .refusal = "detect lists every device; it takes no --cbus"},
    };
    // Each declaration is copied, so the table owns its entries. Only decl is set, so these
    // options carry no verb list or refusal text from here.
    for (const OptionDecl* driver : DriverOptionDecls())
        options.push_back({.decl = *driver});
    // A list of its own, because the driver options have to come between it and the first one.
    const std::vector<CliOption> rest = {
        {.decl = {.shortName = 'h', .longName = "help", .help = "show this help and exit"}},
        {.decl = {.shortName = 'v', .longName = "version", .help = "show the version and exit"}},

        {.decl = {.longName = "numeric", .help = "print 1 and 0 instead of active and inactive"}, .verbs = "get"},
        {.decl = {.longName = "eeprom",
                  .help = "also read the EEPROM (never written) and say what it does to each pin\n"
                          "in the port's mode: functions, drive, slew, Schmitt, suspend pull-down,\n"
                          "channel mode, its bytes; a blank or badly summed one is said to be so"},
         .verbs = "info"},

        {.decl = {.longName = "hold-period",
                  .argument = "DUR",
                  .help = "hold the pins this long, then exit",
                  .check = Period("--hold-period")},
         .verbs = "set"},
        {.decl = {.shortName = 't',
                  .longName = "toggle",
                  .argument = "DUR[,DUR]...",
                  .help = "toggle the outputs after each period; a last period of 0\n"
                          "ends the program, else the sequence repeats",
                  .check = Periods("--toggle")},
         .verbs = "set"},

        {.decl = {.longName = "period",
                  .argument = "DUR",
                  .help = "mon: read the pins this often, 0 as fast as the exchange goes (default:\n"
                          "as fast while the pins change, every 1 ms after 10 ms without a change);\n"
                          "capture: the sample period (default: as fast as the chip reads, 1 us)",
                  .check = Period("--period")},
         .verbs = "mon capture"},
        {.decl = {.shortName = 'e',
                  .longName = "edges",
                  .argument = "EDGES",
                  .help = "rising, falling or both (default)",
                  .check = OneOf("edges", {"rising", "falling", "both"}),
                  .completion = "rising falling both"},
         .verbs = "mon"},
        {.decl = {.shortName = 'F',
                  .longName = "format",
                  .argument = "FORMAT",
                  .help = "%o pin number, %l name, %c device, %e 1 rising 2 falling, %E edge,\n"
                          "%S seconds, %U UTC time, %L local time, %% a percent sign"},
         .verbs = "mon"},
        {.decl = {.shortName = 'I', .longName = "initial-state", .help = "print the levels before the first edge"},
         .verbs = "mon"},
        {.decl = {.shortName = 'n',
                  .longName = "num-events",
                  .argument = "N",
                  .help = "exit after N edges",
                  .check = Count("number of events")},
         .verbs = "mon"},
        {.decl = {.longName = "idle-timeout",
                  .argument = "DUR",
                  .help = "exit after DUR without an edge (0: never)",
                  .check = Period("--idle-timeout")},
         .verbs = "mon"},
        {.decl = {.longName = "vcd",
                  .argument = "FILE",
                  .help = "record every reading to FILE (VCD, 1 us steps), as the window does;\n"
                          "run, set and probe: every exchange; wires named by the board's nets",
                  .needs = "a file name",
                  .check = FileName("--vcd"),
                  .completion = "@file"},
         .verbs = "mon run set probe"},

        {.decl = {.longName = "junit",
                  .argument = "FILE",
                  .help = "write the result as JUnit XML for CI: one testcase per expect or\n"
                          "wait-for (run), or per net (probe)",
                  .needs = "a file name",
                  .check = FileName("--junit"),
                  .completion = "@file"},
         .verbs = "run probe"},
        {.decl = {.longName = "rate",
                  .argument = "HZ",
                  .help = "samples a second (100000, 100k, 1M); the chip's clock makes the\n"
                          "nearest it can, and the summary says which",
                  .check = RateCheck()},
         .verbs = "capture"},
        {.decl = {.longName = "duration",
                  .argument = "DUR",
                  .help = "capture this long on the chip's clock (default: until SIGINT or SIGTERM)",
                  .check = Period("--duration")},
         .verbs = "capture"},
        {.decl =
             {.longName = "samples", .argument = "N", .help = "capture this many samples", .check = Count("number of samples")},
         .verbs = "capture"},
        {.decl = {.longName = "trigger",
                  .argument = "PIN=EDGE",
                  .help = "start at the first rising, falling or both edge of PIN; given again,\n"
                          "at the first of any of them"},
         .verbs = "capture"},
        {.decl = {.shortName = 'o',
                  .longName = "output",
                  .argument = "FILE",
                  .help = "the file: FILE.sr (a sigrok session) or FILE.vcd",
                  .needs = "a file name",
                  .check = FileName("--output"),
                  .completion = "@file"},
         .verbs = "capture"},
        {.decl = {.longName = "names",
                  .argument = "PIN=NAME,...",
                  .help = "the wires' names, such as L0=scl,L1=sda, so that decoders find them"},
         .verbs = "capture"},
        {.decl = {.longName = "timescale",
                  .argument = "STEP",
                  .help = "the VCD's time step: 1, 10 or 100 of s, ms, us, ns or ps (default:\n"
                          "a tenth of the sample period, rounded down)"},
         .verbs = "capture"},

        {.decl = {.shortName = 'i',
                  .longName = "interactive",
                  .help = "open first, then run each line as it arrives and answer it at once"},
         .verbs = "run"},
    };
    // Appending here may move the entries already in the vector, so no pointer into it may be
    // taken before the function returns.
    options.insert(options.end(), rest.begin(), rest.end());
    return options;
}

}  // namespace

// Tells whether the verb may be given this option. For "-detect", get matches no word and falls
// through to true, while detect matches and gives false. For "mon capture", mon gives true and set
// falls through to false.
bool CliOption::TakenBy(std::string_view verb) const
{
    std::string_view list = verbs;
    const bool except = list.starts_with('-');
    if (except)
        list.remove_prefix(1);
    // The leading '-' is off by now, so an empty list means every verb takes the option.
    if (list.empty())
        return true;
    // The list is split at white space and whole words are compared, so a verb whose name is
    // merely part of another's does not match. The stream needs a string of its own, as it cannot
    // read from a view.
    std::istringstream words{std::string(list)};
    for (std::string word; words >> word;) {
        if (word == verb)
            return !except;
    }
    // The verb is not in the list: that admits it when the list names exceptions and refuses it
    // otherwise.
    return except;
}

std::span<const Verb> Verbs() { return kVerbs; }

std::span<const CliOption> CliOptions()
{
    // Built once, on the first call, and not changed afterwards. That is what keeps the returned
    // span, and the pointers FindCliOption takes from it, valid for later callers.
    static const std::vector<CliOption> options = MakeOptions();
    return options;
}

// The name must match in full; a shortened verb is not found. The result points into the constant
// table, so the caller neither frees it nor has to worry about its lifetime, but must expect null
// for an unknown name.
const Verb* FindVerb(std::string_view name)
{
    const auto verbs = Verbs();
    const auto found = std::find_if(verbs.begin(), verbs.end(), [&](const Verb& verb) { return name == verb.name; });
    return found == verbs.end() ? nullptr : &*found;
}

// Looks by long name only, written without the dashes as in the table: "device", not "--device"
// and not "d". An unknown name gives null. Whether a verb takes the option found is a separate
// question, for TakenBy.
const CliOption* FindCliOption(std::string_view longName)
{
    const auto options = CliOptions();
    const auto found =
        std::find_if(options.begin(), options.end(), [&](const CliOption& option) { return option.decl.longName == longName; });
    return found == options.end() ? nullptr : &*found;
}

}  // namespace cli

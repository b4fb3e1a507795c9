/*
 * Turns the command line into Options and writes the help texts, both from the same tables of
 * verbs and options, so an option declared there is parsed and documented alike. ParseOptions
 * splits the arguments, sets driver choices apart, and then checks the verb, the options it takes
 * and its operands, in that order. Faults are returned as text in the error field, not thrown.
 * Verbs later read their options through the accessors, which look them up by name among those
 * given.
 */
#include "Options.h"

#include "Commands.h"
#include "Duration.h"
#include "driver/table/DriverOptions.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace cli {

namespace {

// "a, b or c"
std::string Sentence(const std::vector<std::string>& words, const char* last = " or ")
{
    std::string text;
    // The first word gets no joiner and the last one gets `last`, so two words become "a or b" and
    // a single word stands alone.
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
    return text;
}

std::string VerbList()
{
    std::vector<std::string> names;
    for (const Verb& verb : Verbs())
        names.emplace_back(verb.name);
    return Sentence(names);
}

std::vector<const OptionDecl*> Declarations()
{
    // The pointers lead into the option table itself, so it must outlive the parsed line that
    // refers to them.
    std::vector<const OptionDecl*> decls;
    for (const CliOption& option : CliOptions())
        decls.push_back(&option.decl);
    return decls;
}

// "--num-events is an option of 'mon', not of 'get'"
std::string NotOfThisVerb(const CliOption& option, const std::string& verb)
{
    // An option with its own refusal text uses that in place of the list of verbs.
    if (!option.refusal.empty())
        return option.refusal;
    std::vector<std::string> takers;
    for (const Verb& other : Verbs()) {
        if (option.TakenBy(other.name))
            takers.push_back(std::string("'") + other.name + "'");
    }
    return "--" + option.decl.longName + " is an option of " + Sentence(takers, " and ") + ", not of '" + verb + "'";
}

std::string OperandFault(const Verb& verb, const Options& o)
{
    // A verb's own check replaces the count limits entirely. An empty text means no fault, here
    // and in what ParseOptions stores.
    if (verb.checkOperands != nullptr)
        return verb.checkOperands(o);
    const std::size_t count = o.operands.size();
    if (count >= verb.minOperands && count <= verb.maxOperands)
        return "";
    return verb.operandFault != nullptr ? verb.operandFault : std::string(verb.name) + " takes no operands";
}

// The value given last, so a repeated option overrides the earlier ones. A name missing from the
// table throws even when the option was not given, which shows a misspelt name in the code at its
// first use. An option not given yields an empty text, the same as one given with an empty value;
// callers that must tell them apart look in `given`.
const std::string& Last(const Options& o, std::string_view name)
{
    static const std::string none;
    if (FindCliOption(name) == nullptr)
        throw std::logic_error("no option --" + std::string(name) + " is declared");
    const auto found = o.given.find(name);
    return found == o.given.end() ? none : found->second.back();
}

}  // namespace

bool Options::Has(std::string_view name) const
{
    // Called only for its check that the name is declared; the value is not needed.
    Last(*this, name);
    return given.contains(name);
}

std::optional<std::string> Options::Text(std::string_view name) const
{
    const std::string& value = Last(*this, name);
    if (!given.contains(name))
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> Options::Micros(std::string_view name) const
{
    const auto text = Text(name);
    // Nothing comes back both when the option is absent and when ParseDuration cannot read its
    // text.
    return text ? ParseDuration(*text) : std::nullopt;
}

std::vector<std::uint64_t> Options::MicrosList(std::string_view name) const
{
    const auto text = Text(name);
    // An absent option and an unreadable list both give an empty list.
    return text ? ParseDurations(*text).value_or(std::vector<std::uint64_t>()) : std::vector<std::uint64_t>();
}

std::optional<std::uint64_t> Options::Number(std::string_view name) const
{
    const auto text = Text(name);
    std::uint64_t n = 0;
    // Text that does not begin with a digit, such as "-1", and a number beyond 64 bits give
    // nothing, as an absent option does.
    if (!text || std::from_chars(text->data(), text->data() + text->size(), n).ec != std::errc())
        return std::nullopt;
    return n;
}

Options ParseOptions(const std::vector<std::string>& args)
{
    Options o;
    const std::vector<const OptionDecl*> decls = Declarations();
    ParsedLine line = ParseLine(args, decls);
    o.error = std::move(line.error);
    // Driver choices, help and version go to their own fields and are not put in `given`, so Has
    // and Text do not see them. The other values are appended in the order given, which is what
    // lets the last one win.
    for (const GivenOption& given : line.options) {
        if (TakeDriverChoice(given, o.driver))
            continue;
        if (given.option->longName == "help")
            o.help = true;
        else if (given.option->longName == "version")
            o.version = true;
        else
            o.given[given.option->longName].push_back(given.value);
    }
    // The first operand is the verb wherever it stands among the options; the rest are the verb's
    // own.
    if (!line.operands.empty()) {
        o.verb = line.operands.front();
        o.operands.assign(line.operands.begin() + 1, line.operands.end());
    }
    // An unknown verb is the first fault when it comes before the option at fault.
    if (!o.verb.empty() && FindVerb(o.verb) == nullptr) {
        o.error = "unknown verb '" + o.verb + "' (" + VerbList() + ")";
        return o;
    }
    // Help and version need neither a verb nor fitting operands, so they return before those
    // checks. An unknown verb has already been refused above, even with --help.
    if (!o.error.empty() || o.help || o.version)
        return o;
    const Verb* verb = FindVerb(o.verb);
    // Unknown verbs have returned already, so this is reached only when the verb is empty.
    if (verb == nullptr) {
        o.error = "no verb given (" + VerbList() + ")";
        return o;
    }
    // Walks the parsed line and not `given`, so driver choices are checked against the verb too.
    // The first option that does not fit is the one reported. The lookup needs no null test, as
    // each parsed option comes from the same table.
    for (const GivenOption& given : line.options) {
        const CliOption* option = FindCliOption(given.option->longName);
        if (!option->TakenBy(o.verb)) {
            o.error = NotOfThisVerb(*option, o.verb);
            return o;
        }
    }
    o.error = OperandFault(*verb, o);
    return o;
}

}  // namespace cli

namespace cli {

namespace {

// Help texts start after this many characters, for verbs and options alike, so that both line up.
constexpr std::size_t kTextColumn = 27;

std::string OptionLines(const std::vector<const OptionDecl*>& options) { return OptionsUsage(options, 2, kTextColumn); }

// The lines of text from column `text`, the first after `head`.
std::string Indented(std::string head, const std::string& lines)
{
    std::string usage;
    std::size_t start = 0;
    // The test is <= so that an empty text still prints its head once. On the last line `end` is
    // the text's size, and the step past it ends the loop.
    while (start <= lines.size()) {
        const std::size_t end = std::min(lines.find('\n', start), lines.size());
        // At least two spaces follow the head: one of 9 characters is padded to 27, one of 30 to
        // 32, which pushes its text to the right. Later lines start from an empty head and so get
        // 27 spaces.
        head.resize(std::max(head.size() + 2, kTextColumn), ' ');
        usage += head + lines.substr(start, end - start) + "\n";
        head.clear();
        start = end + 1;
    }
    return usage;
}

const char* const kDurationText = "DUR is a number of milliseconds, or with a unit: us, ms, s, m.\n";

// Written out by hand, not built from the kExit constants, so a status changed there has to be
// changed here as well.
const char* const kExitText = "Exit status: 0 done, 1 a driver call failed or output could not be written, 2 usage\n"
                              "error, 3 an expect, probe or read-back found a difference, 4 device not found or\n"
                              "ambiguous, 5 access denied, 6 the MPSSE did not answer the sync, 7 a session (hold)\n"
                              "holds the device, with another port open or not answering, or for a verb that needs\n"
                              "the device itself, 128 + the signal (129 SIGHUP, 130 SIGINT, 143 SIGTERM) a run or\n"
                              "timed hold cut short, 141 the reader of standard output went away.\n";

// Goes by the letters DUR in the argument's printed form; an option that takes a duration must
// show them there for its verb's help to explain the units.
bool TakesDuration(const std::vector<const OptionDecl*>& options)
{
    return std::any_of(options.begin(), options.end(),
                       [](const OptionDecl* option) { return option->argument.find("DUR") != std::string::npos; });
}

}  // namespace

std::string UsageText()
{
    std::string usage = "Usage: pinvane-cli [OPTION]... VERB [ARG]...\n"
                        "Drive and read the GPIO pins of an FTDI USB chip from scripts: each interface as the\n"
                        "port its chip has there (16-, 12- or 8-pin MPSSE, 8- or 4-pin bit-bang; CBUS with --cbus).\n"
                        "\n"
                        "Verbs:\n";
    for (const Verb& verb : Verbs())
        usage += Indented("  " + std::string(verb.name) + (*verb.operands != '\0' ? " " : "") + verb.operands, verb.summary);
    usage += "\n"
             "Pins: L0-L7 and H0-H7 (GPIOL, GPIOH) as far as the port has them, their offsets 0-15,\n"
             "or the chip's own names: ADBUS0-7, ACBUS0-7 (BDBUS, BCBUS, CDBUS, DDBUS on interfaces\n"
             "B-D), D0-D7 or TXD RXD RTS# CTS# DTR# DSR# DCD# RI# (FT232R, FT-X), CBUS0-3 with --cbus.\n"
             "'pinvane-cli info' lists a device's pins; a pin its port lacks is a usage error.\n"
             "\n"
             "Options for every verb:\n";
    // Then the options of some verbs, grouped by the verbs that take them, in the table's order.
    std::vector<std::string> groups;
    // Runs parallel to groups: members[i] holds the options of groups[i], so both must grow
    // together. Vectors with a linear search keep the table's order, which a sorted map would
    // lose.
    std::vector<std::vector<const OptionDecl*>> members;
    std::vector<const OptionDecl*> every;
    for (const CliOption& option : CliOptions()) {
        if (option.OfEveryVerb()) {
            every.push_back(&option.decl);
            continue;
        }
        // Groups are matched by the exact text of the verb list, so the same verbs written in
        // another order would make a second group.
        const auto found = std::find(groups.begin(), groups.end(), option.verbs);
        if (found == groups.end()) {
            groups.push_back(option.verbs);
            members.push_back({&option.decl});
        } else {
            members[static_cast<std::size_t>(found - groups.begin())].push_back(&option.decl);
        }
    }
    usage += OptionLines(every);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        std::string verbs = groups[i];
        // The table separates verbs by spaces, the heading by commas: "run probe" is printed as
        // "run,probe".
        std::replace(verbs.begin(), verbs.end(), ' ', ',');
        usage += "\nOptions of " + verbs + ":\n" + OptionLines(members[i]);
    }
    // The std::string around kDurationText is needed because two plain character pointers cannot
    // be joined with +.
    usage += "\n"
             "'pinvane-cli VERB --help' shows the options of one verb.\n" +
             std::string(kDurationText) + DefaultDriverText() +
             "Opening a device resets it, which leaves every pin an input; pinvane-cli sends Send Immediate\n"
             "after each sync byte and exchanges the pins in one write and one read with it.\n"
             "Unlike the window (which does so only with --any-port), pinvane-cli always opens the port\n"
             "the interface has; --cbus opens its CBUS port instead. A board file (--board, or the one\n"
             "kept for the device's serial) changes what names and 1/0 mean and what probe checks, and\n"
             "its leave_alone pins are never driven.\n"
             "\n" +
             kExitText;
    return usage;
}

std::string VerbUsageText(std::string_view name)
{
    const Verb* verb = FindVerb(name);
    // An unknown or empty name gets the general help instead of a fault.
    if (verb == nullptr)
        return UsageText();
    // Its own options first, then those of every verb.
    std::vector<const OptionDecl*> options;
    // The first pass keeps options that are not for every verb, the second those that are, so each
    // option the verb takes is listed once and the table's order holds within both parts.
    for (const bool own : {true, false}) {
        for (const CliOption& option : CliOptions()) {
            if (option.TakenBy(verb->name) && own != option.OfEveryVerb())
                options.push_back(&option.decl);
        }
    }
    std::string usage = std::string("Usage: pinvane-cli ") + verb->name + " [OPTION]..." + (*verb->operands != '\0' ? " " : "") +
                        verb->operands + "\n" + verb->summary +
                        "\n"
                        "\n"
                        "Options:\n" +
                        OptionLines(options) + "\n";
    if (TakesDuration(options))
        usage += kDurationText;
    return usage + DefaultDriverText() + kExitText;
}

}  // namespace cli

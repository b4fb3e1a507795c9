#include "Script.h"

#include "Duration.h"
#include "Output.h"
#include "Stop.h"
#include "Verbs.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace cli {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < text.size();) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        words.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// One line's step from its text (without its comment). names null: before the device is known,
// when only the pins that a chip's name gives are filled in; `later` then says whether a name
// waits for the device. Throws the fault as a bare message.
ScriptStep ParseStep(std::string_view text, int line, const CPinNamer* names, bool netsPossible, bool* later)
{
    const std::vector<std::string> tokens = Words(text);
    ScriptStep step{line, tokens.at(0), std::string(text), {}, {}, {}, 0, false, {}};
    std::vector<std::string> args(tokens.begin() + 1, tokens.end());
    const auto fault = [](const std::string& what) { return CliExit{kExitUsage, what}; };
    // expect ... within DUR, wait-for ... timeout DUR: the period closes the line.
    const char* until = step.command == "expect" ? "within" : step.command == "wait-for" ? "timeout" : nullptr;
    if (until != nullptr && args.size() >= 2 && args[args.size() - 2] == until) {
        const auto micros = ParseDuration(args.back());
        if (!micros)
            throw fault(std::string(until) + " needs one period (a number of ms, or with us, ms, s or m), not '" +
                        PrintableText(args.back()) + "'");
        step.micros = *micros;
        step.deadline = true;
        args.resize(args.size() - 2);
    } else if (step.command == "wait-for") {
        throw fault("wait-for needs PIN=VALUE... timeout DUR");
    }
    if (step.command == "mark") {
        const std::size_t at = text.find("mark") + 4;
        const std::size_t start = text.find_first_not_of(" \t", at);
        const std::size_t end = text.find_last_not_of(" \t\r");
        if (start == std::string::npos)
            throw fault("mark needs a text");
        step.mark = std::string(text.substr(start, end - start + 1));
        return step;
    }
    std::vector<std::string> spellings;
    if (step.command == "set" || step.command == "expect" || step.command == "wait-for") {
        if (args.empty())
            throw fault(step.command + " needs PIN=VALUE");
        for (const std::string& a : args) {
            if (names != nullptr) {
                step.assignments.push_back(ParseAssignment(a, *names));
                if (step.command == "set")
                    RefuseLeaveAlone(*names, step.assignments.back().first, step.assignments.back().second);
            } else {
                bool waits = false;
                const auto assignment = EarlyAssignment(a, netsPossible, &waits);
                *later = *later || waits;
                if (!assignment) {
                    if (step.command != "set" && ParsePinValue(a.substr(a.find('=') + 1)) == PinValue::Input)
                        throw fault(step.command + " takes a level, not 'in'");
                    continue;
                }
                step.assignments.push_back(*assignment);
            }
            spellings.push_back(AssignedName(a));
            if (step.command != "set" && step.assignments.back().second == PinValue::Input)
                throw fault(step.command + " takes a level, not 'in'");
        }
        std::vector<int> pins;
        for (const auto& [pin, value] : step.assignments)
            pins.push_back(pin);
        if (const std::string repeated = RepeatedPin(pins, spellings); !repeated.empty())
            throw fault(repeated);
    } else if (step.command == "get" || step.command == "toggle") {
        if (step.command == "toggle" && args.empty())
            throw fault("toggle needs a pin");
        for (const std::string& a : args) {
            if (names != nullptr) {
                step.pins.push_back(names->Pin(a));
                if (step.command == "toggle")
                    RefuseLeaveAlone(*names, step.pins.back(), PinValue::High);
            } else {
                bool chipOnly = false;
                const auto pin = EarlyPin(a, netsPossible, &chipOnly);
                *later = *later || chipOnly || !pin;
                if (!pin)
                    continue;
                step.pins.push_back(*pin);
            }
            step.names.push_back(a);
        }
        if (const std::string repeated = RepeatedPin(step.pins, step.names); !repeated.empty())
            throw fault(repeated);
        if (args.empty() && names != nullptr)
            for (const port::PortPin& pin : names->Port().pins)
                step.pins.push_back(pin.bit);
    } else if (step.command == "wait" || step.command == "sleep") {
        const auto micros = args.size() == 1 ? ParseDuration(args[0]) : std::nullopt;
        if (!micros)
            throw fault(step.command + " needs one period (a number of ms, or with us, ms, s or m)");
        step.command = "wait";
        step.micros = *micros;
    } else {
        throw fault("unknown command '" + PrintableText(step.command) +
                    "' (set, get, expect, wait, sleep, wait-for, toggle, mark)");
    }
    return step;
}

// Follows the pins the script has made inputs through a step: a set changes `inputs`; returns
// the first pin a toggle names that the script made an input, or -1. (A pin the script has not
// set yet may be an output that a held session keeps; the step itself finds that out.)
int FollowDirections(const ScriptStep& step, std::uint16_t& inputs)
{
    if (step.command == "set")
        for (const auto& [pin, value] : step.assignments) {
            const auto bit = static_cast<std::uint16_t>(1u << pin);
            inputs = static_cast<std::uint16_t>(value == PinValue::Input ? inputs | bit : inputs & ~bit);
        }
    if (step.command == "toggle")
        for (const int pin : step.pins)
            if ((inputs & (1u << pin)) != 0)
                return pin;
    return -1;
}

}  // namespace

std::optional<ScriptStep> ParseScriptLine(const std::string& raw, int number, const std::string& name, const CPinNamer& names)
{
    const std::string_view text = Trimmed(std::string_view(raw).substr(0, raw.find('#')));
    if (text.empty())
        return std::nullopt;
    try {
        return ParseStep(text, number, &names, false, nullptr);
    } catch (const CliExit& e) {
        throw CliExit{kExitUsage, PrintableText(name) + ":" + std::to_string(number) + ": " + e.message};
    }
}

// Cuts the input into lines as it comes and checks each one, keeping only the packed steps.
class CScript::CReader {
public:
    CReader(CScript& script, const std::string& name, bool netsPossible) : m_script(script), m_name(name), m_nets(netsPossible)
    {
        m_script.m_name = name;
        // With a board file about, its names and the pins it leaves alone come first: the
        // directions are followed once the device is known.
        m_script.m_directionsLater = netsPossible;
    }

    void Take(const char* bytes, std::size_t size)
    {
        m_total += size;
        if (m_total > kMaxBytes)
            throw CliExit{kExitUsage, "cannot read the script " + PrintableText(m_name) + ": longer than " +
                                          std::to_string(kMaxBytes >> 20) + " MiB"};
        for (std::size_t i = 0; i < size; ++i) {
            const char c = bytes[i];
            if (c == '\n') {
                EndLine();
            } else if (!m_inComment) {
                m_inComment = c == '#';  // a comment costs nothing however long it is
                if (!m_inComment)
                    m_partial += c;
            }
        }
    }

    void Finish()
    {
        if (!m_partial.empty())
            EndLine();
        if (m_script.m_steps.empty())
            throw CliExit{kExitUsage, PrintableText(m_name) + ": no steps"};
    }

private:
    void EndLine()
    {
        ++m_line;
        std::string_view text = m_partial;
        if (m_line == 1 && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);  // a byte order mark, as some editors write one
        text = Trimmed(text);
        if (!text.empty())
            Add(text);
        m_partial.clear();
        m_inComment = false;
    }

    void Add(std::string_view text)
    {
        bool later = false;
        ScriptStep step;
        try {
            step = ParseStep(text, m_line, nullptr, m_nets, &later);
        } catch (const CliExit& e) {
            throw Fault(e.message);
        }
        // A toggle of a pin the script has made an input is found here rather than halfway
        // through the run. After a set of a name that the device has to tell, CheckFor follows
        // the directions instead.
        const std::size_t given = Words(text).size() - 1;
        if ((step.command == "set" && step.assignments.size() < given) || (step.command == "toggle" && step.pins.size() < given))
            m_script.m_directionsLater = true;  // a name only the device tells
        if (!m_script.m_directionsLater)
            if (const int pin = FollowDirections(step, m_inputs); pin >= 0)
                throw Fault(PinName(pin) + " is not an output");
        m_script.m_text.append(text);
        m_script.m_steps.push_back(
            Packed{static_cast<std::uint32_t>(m_line), static_cast<std::uint32_t>(m_script.m_text.size()), later ? 1u : 0u});
    }

    CliExit Fault(const std::string& what) const
    {
        return CliExit{kExitUsage, PrintableText(m_name) + ":" + std::to_string(m_line) + ": " + what};
    }

    CScript& m_script;
    const std::string& m_name;
    bool m_nets;
    std::string m_partial;  // the line so far, without its comment
    bool m_inComment = false;
    int m_line = 0;
    std::size_t m_total = 0;
    std::uint16_t m_inputs = 0;  // the pins the script has made inputs
};

CScript CScript::Read(int fd, const std::string& name, bool netsPossible)
{
    CScript script;
    CReader reader(script, name, netsPossible);
    char buffer[1 << 16];
    for (;;) {
        const long got = ReadInput(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR && StopRequested())
            return script;  // the caller sees the stop
        if (got < 0)
            throw CliExit{kExitUsage, "cannot read the script " + PrintableText(name) + ": " + std::strerror(errno)};
        if (got == 0)
            break;
        reader.Take(buffer, static_cast<std::size_t>(got));
    }
    reader.Finish();
    return script;
}

CScript CScript::Read(std::istream& in, const std::string& name, bool netsPossible)
{
    CScript script;
    CReader reader(script, name, netsPossible);
    char buffer[1 << 16];
    while (in && !StopRequested()) {
        in.read(buffer, sizeof buffer);
        reader.Take(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (StopRequested())
        return script;
    if (in.bad())
        throw CliExit{kExitUsage, "cannot read the script " + PrintableText(name)};
    reader.Finish();
    return script;
}

std::string CScript::Text(std::size_t i) const
{
    const std::size_t begin = i == 0 ? 0 : m_steps[i - 1].end;
    return m_text.substr(begin, m_steps[i].end - begin);
}

void CScript::CheckFor(const CPinNamer& names) const
{
    // Without a board file and with every name known, reading has checked it all.
    const bool all = names.Board() != nullptr || m_directionsLater;
    std::uint16_t inputs = 0;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        if (!all && !m_steps[i].later)
            continue;
        const ScriptStep step = Step(i, names);
        if (!m_directionsLater)
            continue;
        if (const int pin = FollowDirections(step, inputs); pin >= 0)
            throw CliExit{kExitUsage, PrintableText(m_name) + ":" + std::to_string(step.line) + ": " + names.Label(pin) +
                                          " is not an output"};
    }
}

std::vector<std::string> CScript::Marks(const CPinNamer& names) const
{
    std::vector<std::string> marks;
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (Text(i).starts_with("mark"))
            if (const ScriptStep step = Step(i, names); step.command == "mark")
                marks.push_back(step.mark);
    return marks;
}

ScriptStep CScript::Step(std::size_t i, const CPinNamer& names) const
{
    try {
        return ParseStep(Text(i), Line(i), &names, false, nullptr);
    } catch (const CliExit& e) {
        throw CliExit{kExitUsage, PrintableText(m_name) + ":" + std::to_string(Line(i)) + ": " + e.message};
    }
}

}  // namespace cli

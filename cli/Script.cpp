#include "Script.h"

#include "Duration.h"
#include "Output.h"
#include "Verbs.h"

#include <sstream>

namespace cli {

std::optional<ScriptStep> ParseScriptLine(const std::string& raw, int number, const std::string& name, const CPinNamer& names)
{
    const std::string text = raw.substr(0, raw.find('#'));
    std::istringstream words(text);
    std::vector<std::string> tokens;
    for (std::string w; words >> w;)
        tokens.push_back(w);
    if (tokens.empty())
        return std::nullopt;
    const auto fault = [&](const std::string& what) {
        return CliExit{kExitUsage, PrintableText(name) + ":" + std::to_string(number) + ": " + what};
    };
    ScriptStep step{number, tokens[0], text, {}, {}, {}, 0, false, {}};
    std::vector<std::string> args(tokens.begin() + 1, tokens.end());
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
        step.mark = text.substr(start, end - start + 1);
        return step;
    }
    if (step.command == "set" || step.command == "expect" || step.command == "wait-for") {
        if (args.empty())
            throw fault(step.command + " needs PIN=VALUE");
        for (const std::string& a : args) {
            try {
                step.assignments.push_back(ParseAssignment(a, names));
                if (step.command == "set")
                    RefuseLeaveAlone(names, step.assignments.back().first, step.assignments.back().second);
            } catch (const CliExit& e) {
                throw fault(e.message);
            }
            if (step.command != "set" && step.assignments.back().second == PinValue::Input)
                throw fault(step.command + " takes a level, not 'in'");
        }
    } else if (step.command == "get" || step.command == "toggle") {
        if (step.command == "toggle" && args.empty())
            throw fault("toggle needs a pin");
        for (const std::string& a : args) {
            try {
                step.pins.push_back(names.Pin(a, false));
                if (step.command == "toggle")
                    RefuseLeaveAlone(names, step.pins.back(), PinValue::High);
            } catch (const CliExit& e) {
                throw fault(e.message);
            }
            step.names.push_back(a);
        }
        if (step.pins.empty())
            for (const port::PortPin& pin : names.Port().pins)
                step.pins.push_back(pin.bit);
    } else if (step.command == "wait") {
        const auto micros = args.size() == 1 ? ParseDuration(args[0]) : std::nullopt;
        if (!micros)
            throw fault("wait needs one period (a number of ms, or with us, ms, s or m)");
        step.micros = *micros;
    } else {
        throw fault("unknown command '" + PrintableText(step.command) + "' (set, get, expect, wait, wait-for, toggle, mark)");
    }
    return step;
}

std::vector<ScriptStep> ParseScript(std::istream& in, const std::string& name, const CPinNamer& names)
{
    std::vector<ScriptStep> steps;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        if (auto step = ParseScriptLine(raw, ++number, name, names))
            steps.push_back(std::move(*step));
    }
    return steps;
}

}  // namespace cli

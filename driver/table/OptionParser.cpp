/*
 * Splits a command line into options and operands by a list of declarations, and writes the usage
 * text from the same list. Parse walks the arguments once; a handler that needs a separate value
 * takes the next argument by moving m_next on, and the first error ends the walk. The result
 * points at the declarations instead of copying them, so they must outlive it.
 */
#include "OptionParser.h"

#include "driver/PrintableText.h"

#include <algorithm>

// Short name n, long name "index" and argument "N" give "-n, --index=N", or "-n, --index[=N]" when
// the argument is optional.
std::string OptionDecl::Names() const
{
    std::string names;
    if (shortName != '\0')
        names = std::string("-") + shortName + ", ";
    names += "--" + longName;
    if (!argument.empty())
        names += optionalArgument ? "[=" + argument + "]" : "=" + argument;
    return names;
}

namespace {

class Parser {
public:
    // Keeps views of the caller's arguments and rules, so a Parser must not outlive them. Parse
    // moves the result out, so each Parser is for one run.
    Parser(std::span<const std::string> args, std::span<const OptionDecl* const> options, const ParseRules& rules)
        : m_args(args), m_options(options), m_rules(rules)
    {
    }

    ParsedLine Parse()
    {
        bool operandsOnly = false;
        for (m_next = 0; m_next < m_args.size() && m_line.error.empty();) {
            // Steps on before the handler runs, so m_next already names the argument that may
            // serve as a value.
            const std::string& arg = m_args[m_next++];
            if (operandsOnly || arg == "-" || !arg.starts_with('-'))
                Operand(arg);
            else if (arg == "--")
                operandsOnly = true;
            else if (arg.starts_with("--"))
                Long(arg);
            else
                Shorts(arg);
        }
        return std::move(m_line);
    }

private:
    void Fail(std::string error) { m_line.error = std::move(error); }

    void Unknown(const std::string& arg) { Fail(m_rules.unknown + " '" + PrintableText(arg) + "'"); }

    void Operand(const std::string& arg)
    {
        if (m_rules.operands)
            m_line.operands.push_back(arg);
        else
            Unknown(arg);
    }

    bool MoreArgs() const { return m_next < m_args.size(); }

    void Long(const std::string& arg)
    {
        const std::size_t equals = arg.find('=');
        // In "--driver=sim" the equals sign is at 8, so the name is the 6 characters from position
        // 2.
        const std::string_view name =
            std::string_view(arg).substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const auto found =
            std::find_if(m_options.begin(), m_options.end(), [&](const OptionDecl* option) { return option->longName == name; });
        if (found == m_options.end())
            return Unknown(arg);
        const OptionDecl& option = **found;
        if (equals != std::string::npos) {
            if (option.argument.empty())
                return Fail("--" + option.longName + " takes no value");
            return Take(option, arg.substr(equals + 1), true);
        }
        // An optional value counts only after an equals sign: in "--simulate FILE" the FILE is
        // left for the next round of the loop.
        if (option.argument.empty() || option.optionalArgument)
            return Take(option, "", false);
        if (!MoreArgs())
            return Fail("--" + option.longName + " needs " + option.needs);
        // The next argument is taken as it stands, even if it begins with a dash.
        Take(option, m_args[m_next++], true);
    }

    // -x, -xVALUE, -x VALUE, and flags bundled before the last: -Ie, -In 2.
    void Shorts(const std::string& arg)
    {
        for (std::size_t at = 1; at < arg.size() && m_line.error.empty(); ++at) {
            const char letter = arg[at];
            const auto found = std::find_if(m_options.begin(), m_options.end(),
                                            [&](const OptionDecl* option) { return option->shortName == letter; });
            if (found == m_options.end())
                return Unknown(std::string("-") + letter);
            const OptionDecl& option = **found;
            if (option.argument.empty()) {
                Take(option, "", false);
                continue;
            }
            // Once a letter takes a value, the rest of the word is that value and is not read as
            // more flags.
            const std::string rest = arg.substr(at + 1);
            if (!rest.empty())
                return Take(option, rest, true);
            if (option.optionalArgument)
                return Take(option, "", false);
            if (!MoreArgs())
                return Fail("--" + option.longName + " needs " + option.needs);
            return Take(option, m_args[m_next++], true);
        }
    }

    void Take(const OptionDecl& option, std::string value, bool hasValue)
    {
        // A bare --simulate skips the check, while "--simulate=" is checked with an empty value
        // and refused.
        if (hasValue && option.check) {
            std::string fault = option.check(value);
            if (!fault.empty())
                return Fail(std::move(fault));
        }
        m_line.options.push_back({&option, std::move(value), hasValue});
    }

    std::span<const std::string> m_args;
    std::span<const OptionDecl* const> m_options;
    const ParseRules& m_rules;
    std::size_t m_next = 0;
    ParsedLine m_line;
};

}  // namespace

ParsedLine ParseLine(std::span<const std::string> args, std::span<const OptionDecl* const> options, const ParseRules& rules)
{
    return Parser(args, options, rules).Parse();
}

std::string OptionsUsage(std::span<const OptionDecl* const> options, std::size_t indent, std::size_t text)
{
    std::string usage;
    for (const OptionDecl* option : options) {
        std::string line(indent, ' ');
        if (option->shortName == '\0')
            line += "    ";  // long names line up whether or not an option has a short one
        line += option->Names();
        // Leaves at least two spaces after the names: with text at 24, names ending at 30 push
        // their first help line to 32, and further lines start at 24.
        line.resize(std::max(line.size() + 2, text), ' ');
        std::size_t start = 0;
        // The comparison includes the end, so an option with an empty help still gets its line.
        while (start <= option->help.size()) {
            const std::size_t end = std::min(option->help.find('\n', start), option->help.size());
            usage += line + option->help.substr(start, end - start) + "\n";
            line.assign(text, ' ');
            start = end + 1;
        }
    }
    return usage;
}

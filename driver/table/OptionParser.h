#pragma once
// The command-line conventions both programs share, from a table of declared options, as getopt_long
// has them: --name=VALUE and --name VALUE, -xVALUE and -x VALUE, bundled flags (-Ie, -In 2), "--" ends
// the options, "-" is an operand, and options stand anywhere among the operands.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OptionDecl {
    char shortName = '\0';          // '\0' when it has none
    std::string longName{};         // without the dashes
    std::string argument{};         // the value's name in --help ("DUR"); empty for a flag
    bool optionalArgument = false;  // the value only after "=" (--simulate[=FILE])
    std::string help{};             // one or more lines for --help
    std::string needs = "a value";  // said when the value is missing: "--device needs a value"
    // The fault in a given value, or empty when it will do. Null: every value will do.
    std::function<std::string(const std::string& value)> check{};
    // What the shell completes the value with: "@file", "@device", or the words it takes
    // ("rising falling both"); empty for nothing.
    std::string completion{};

    // The names as --help shows them: "-d, --device=DEV", "    --simulate[=FILE]".
    std::string Names() const;
};

struct GivenOption {
    const OptionDecl* option;
    std::string value;  // empty for a flag, and for an optional value not given
    bool hasValue = false;
};

struct ParsedLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
    std::string error;  // the first fault; parsing stops there
};

struct ParseRules {
    std::string unknown = "unknown option";  // "unknown option '--bogus'"
    bool operands = true;                    // false: an operand is refused as unknown
};

ParsedLine ParseLine(std::span<const std::string> args, std::span<const OptionDecl* const> options, const ParseRules& rules = {});

// The lines of --help: the names from column indent (long names 4 further), each help line from
// column text.
std::string OptionsUsage(std::span<const OptionDecl* const> options, std::size_t indent, std::size_t text);

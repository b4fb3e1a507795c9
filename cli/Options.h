#pragma once
// The command line of pinvane-cli: the verb, its operands and the options, wherever they stand.
// Which options there are, and which verbs take them, is declared in Commands.cpp.
#include "driver/table/DriverTable.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Options {
    std::string verb;
    std::vector<std::string> operands;
    DriverChoice driver;
    bool help = false;
    bool version = false;
    std::string error;  // non-empty: not understood (exit status 2)

    // Every other option given, by its long name: its values in the order given ("" for a flag).
    std::map<std::string, std::vector<std::string>, std::less<>> given;

    // The option's value as its declaration checked it; the last one given counts. Each throws
    // std::logic_error for a name that no declaration has, so that a misspelt name cannot pass
    // for an option never given.
    bool Has(std::string_view name) const;
    std::optional<std::string> Text(std::string_view name) const;
    std::optional<std::uint64_t> Micros(std::string_view name) const;    // a DUR
    std::vector<std::uint64_t> MicrosList(std::string_view name) const;  // DUR[,DUR]...
    std::optional<std::uint64_t> Number(std::string_view name) const;    // a count
};

Options ParseOptions(const std::vector<std::string>& args);

// The text of --help: of the program, or of one verb.
std::string UsageText();
std::string VerbUsageText(std::string_view verb);

}  // namespace cli

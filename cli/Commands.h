#pragma once
// The declarations of pinvane-cli, one per verb and one per option; Commands.cpp holds them all.
// Parsing, --help, the man page's test and the shell completion all read them from here.
#include "driver/table/OptionParser.h"

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace cli {

class CSession;
struct Options;

struct Verb {
    const char* name;
    const char* operands;  // as --help shows them: "[PIN]..."; "" for none
    const char* summary;   // the lines of --help
    int (*run)(CSession& session);
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;
    const char* operandFault = nullptr;  // when the count is out of range; default "VERB takes no operands"
    // In place of the count: what is wrong with the operands, given the options, or empty.
    std::string (*checkOperands)(const Options& options) = nullptr;
    // What the shell completes the operands with: "@pins", "@assignments" (PIN=VALUE), "@file".
    const char* completion = "";
};
constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

struct CliOption {
    OptionDecl decl{};
    // The verbs that take it, separated by spaces; empty for every verb; after a leading "-",
    // every verb but those.
    std::string verbs{};
    std::string refusal{};  // said to a verb that does not take it, in place of "--X is an option of ..."

    bool TakenBy(std::string_view verb) const;
    bool OfEveryVerb() const { return verbs.empty() || verbs.starts_with('-'); }  // (or nearly every)
};

std::span<const Verb> Verbs();
std::span<const CliOption> CliOptions();
const Verb* FindVerb(std::string_view name);
const CliOption* FindCliOption(std::string_view longName);

}  // namespace cli

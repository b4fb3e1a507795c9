#pragma once
// What the TOML parser is shown of a scenario text: ASCII only, nested within bounds.
#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

// Keys, table headers, arrays and inline tables together nest at most this deep.
constexpr std::size_t kDeepestScenarioNesting = 128;

// The text to hand the parser, with the same lines and the same meaning: every character
// beyond ASCII in quoted text written as a \u or \U escape (a literal string holding one
// becomes a basic string), in a comment as '?', and a leading UTF-8 byte order mark dropped.
// The parser's test for white space is undefined for many such characters, and it tests them
// wherever it looks for the end of a value.
//
// Throws ScenarioError ("FILE:LINE: what") for what the parser must not see: tables and keys
// nested deeper than kDeepestScenarioNesting (the parser recurses once per level, and a long
// dotted key ran it out of stack), a character beyond ASCII outside quoted text and comments,
// or right after a backslash, text that is not UTF-8, and two faults that the parser takes for
// granted never happen: a table header whose name does not follow its bracket, and a '}' in a
// list. All of these are faults in TOML too; everything else is left to the parser.
std::string PrecheckScenarioText(std::string_view text, const std::string& fileName);

}  // namespace sim

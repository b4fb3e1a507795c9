#pragma once
// What the TOML parser is never shown: checks a scenario text before it is parsed.
#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

// Keys, table headers, arrays and inline tables together nest at most this deep.
constexpr std::size_t kDeepestScenarioNesting = 128;

// Throws ScenarioError ("FILE:LINE: what") for text the parser must not see: tables and keys
// nested deeper than kDeepestScenarioNesting (the parser recurses once per level, and a long
// dotted key would run it out of stack), and a character beyond ASCII outside quoted text and
// comments (TOML allows none there), or after a backslash and any white space in a multi-line
// string (written as \uXXXX it is taken). The parser's test for white space is undefined for
// such a character in those places. And a table header whose name does not follow its
// bracket (the parser takes that for granted). A UTF-8 byte order mark may start the text.
// Everything else is left to the parser.
void PrecheckScenarioText(std::string_view text, const std::string& fileName);

} // namespace sim

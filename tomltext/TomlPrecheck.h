#pragma once
// What the TOML parser is shown of a text from a file: ASCII only, nested within bounds, and the
// file read with a limit. Scenario files and board files both go through here.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tomltext {

// A TOML file that cannot be read or must not reach the parser; what() names the file, the
// line and the fault, with control characters replaced (it goes to a terminal).
class CTomlTextError : public std::runtime_error {
public:
    explicit CTomlTextError(const std::string& what);
};

// Keys, table headers, arrays and inline tables together nest at most this deep.
constexpr std::size_t kDeepestTomlNesting = 128;

// The text to hand the parser, with the same lines and the same meaning: every character
// beyond ASCII in quoted text written as a \u or \U escape (a literal string holding one
// becomes a basic string), in a comment as '?', and a leading UTF-8 byte order mark dropped.
// The parser's test for white space is undefined for many such characters, and it tests them
// wherever it looks for the end of a value.
//
// Throws CTomlTextError ("FILE:LINE: what") for what the parser must not see: tables and keys
// nested deeper than kDeepestTomlNesting (the parser recurses once per level, and a long
// dotted key ran it out of stack), a character beyond ASCII outside quoted text and comments,
// or right after a backslash, text that is not UTF-8, and two faults that the parser takes for
// granted never happen: a table header whose name does not follow its bracket, and a '}' in a
// list. All of these are faults in TOML too; everything else is left to the parser.
std::string PrecheckTomlText(std::string_view text, const std::string& fileName);

// The text of a file of at most `limit` bytes. Throws CTomlTextError for a file that cannot be
// read, is larger, or is no regular file (a pipe or a device would block or never end).
std::string ReadTomlText(const std::string& path, std::size_t limit);

}  // namespace tomltext

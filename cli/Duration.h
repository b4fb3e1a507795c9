#pragma once
// Periods as libgpiod's tools write them: a bare number is milliseconds; the suffixes us, ms, s
// and m (minutes) say otherwise. Nothing may follow the unit.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cli {

// Microseconds, or nothing when the text is no period (or would overflow).
std::optional<std::uint64_t> ParseDuration(std::string_view text);

// Periods separated by commas ("10ms,0"), or nothing when one of them is no period (that one
// in fault, when asked for).
std::optional<std::vector<std::uint64_t>> ParseDurations(std::string_view text, std::string_view* fault = nullptr);

// A rate in samples a second: a number, with k, M and/or Hz after it ("100k", "2.5MHz", "50000").
std::optional<double> ParseRate(std::string_view text);

}  // namespace cli

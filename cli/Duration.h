#pragma once
// Periods as libgpiod's tools write them: a bare number is milliseconds; the suffixes us, ms, s
// and m (minutes) say otherwise. Nothing may follow the unit.
#include <cstdint>
#include <optional>
#include <string_view>

namespace cli {

// Microseconds, or nothing when the text is no period (or would overflow).
std::optional<std::uint64_t> ParseDuration(std::string_view text);

}  // namespace cli

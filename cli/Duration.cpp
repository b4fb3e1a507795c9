/*
 * Parses periods into microseconds and rates into samples a second. Each parser reads a number
 * with std::from_chars, which ignores the locale and takes no leading blank or plus sign, then
 * compares all the remaining text with the units it knows, so stray characters make the whole text
 * invalid.
 */
#include "Duration.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cli {

std::optional<std::uint64_t> ParseDuration(std::string_view text)
{
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    std::uint64_t scale = 0;
    if (unit.empty() || unit == "ms")
        scale = 1'000;
    else if (unit == "us")
        scale = 1;
    else if (unit == "s")
        scale = 1'000'000;
    else if (unit == "m")
        scale = 60'000'000;
    else
        return std::nullopt;
    // Dividing first keeps the product from wrapping. For minutes the limit is 307445734561; one
    // more is refused.
    if (number > std::numeric_limits<std::uint64_t>::max() / scale)
        return std::nullopt;
    return number * scale;
}

}  // namespace cli

namespace cli {

std::optional<std::vector<std::uint64_t>> ParseDurations(std::string_view text, std::string_view* fault)
{
    std::vector<std::uint64_t> periods;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a comma this takes the whole rest. A trailing comma, as in "10ms,", leaves an
        // empty last piece, which is refused.
        const std::string_view piece = text.substr(0, comma);
        const auto micros = ParseDuration(piece);
        if (!micros) {
            if (fault != nullptr)
                *fault = piece;
            return std::nullopt;
        }
        periods.push_back(*micros);
        if (comma == std::string_view::npos)
            return periods;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace cli

namespace cli {

std::optional<double> ParseRate(std::string_view text)
{
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars also reads "inf" and "nan"; the negated comparison catches nan along with zero
    // and negatives.
    if (error != std::errc() || end == text.data() || !(number > 0) || !std::isfinite(number))
        return std::nullopt;
    std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    // With Hz gone, "2.5MHz" leaves "M" and gives 2500000.
    if (unit.ends_with("Hz"))
        unit.remove_suffix(2);
    if (unit == "k")
        number *= 1e3;
    else if (unit == "M")
        number *= 1e6;
    else if (!unit.empty())
        return std::nullopt;
    return number;
}

}  // namespace cli

/*
 * Converts a timescale between picoseconds and its text, and picks one for a sample period; all
 * three functions work from kUnits, which runs from coarse to fine.
 */
#include "VcdTimescale.h"

namespace {

struct Unit {
    const char* name;
    std::uint64_t picos;
};
constexpr Unit kUnits[] = {{"s", 1'000'000'000'000}, {"ms", 1'000'000'000}, {"us", 1'000'000}, {"ns", 1'000}, {"ps", 1}};

}  // namespace

std::string VcdTimescale::Text() const
{
    for (const Unit& unit : kUnits)
        for (std::uint64_t factor : {100u, 10u, 1u})
            if (picos == factor * unit.picos)
                return std::to_string(factor) + " " + unit.name;
    return "1 us";
}

std::optional<VcdTimescale> VcdTimescale::Parse(std::string_view text)
{
    std::uint64_t factor = 0;
    std::size_t k = 0;
    // The longest prefix is tried first, since "100us" also starts with "10" and "1".
    if (text.starts_with("100"))
        factor = 100, k = 3;
    else if (text.starts_with("10"))
        factor = 10, k = 2;
    else if (text.starts_with("1"))
        factor = 1, k = 1;
    else
        return std::nullopt;
    if (k < text.size() && text[k] == ' ')
        ++k;
    const std::string_view unit = text.substr(k);
    for (const Unit& u : kUnits)
        if (unit == u.name)
            return VcdTimescale{factor * u.picos};
    return std::nullopt;
}

// A period of 1 ms gives 100 us, exactly ten units. Below 10 ps nothing fits and the starting
// value of 1 ps stays.
VcdTimescale VcdTimescale::Fit(std::uint64_t periodPicos)
{
    if (periodPicos == 0)
        return {};
    VcdTimescale best{1};
    for (const Unit& unit : kUnits)
        for (std::uint64_t factor : {1u, 10u, 100u})
            if (factor * unit.picos * 10 <= periodPicos && factor * unit.picos > best.picos)
                best.picos = factor * unit.picos;
    return best;
}

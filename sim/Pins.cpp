/*
 * Splits a pin name into stem and final digit to find its board bit: "GPIOH3" gives 8 + 3 = 11,
 * while a digit of 8 or an unknown stem gives nullopt.
 */
#include "Pins.h"

namespace sim {

std::optional<int> ParsePin(std::string_view name, int interfaceIndex)
{
    if (name.size() < 2)
        return std::nullopt;
    const char digit = name.back();
    if (digit < '0' || digit > '7')
        return std::nullopt;
    const int bit = digit - '0';
    const std::string_view stem = name.substr(0, name.size() - 1);

    // Every interface but the first uses the B names.
    const std::string_view low = interfaceIndex == 0 ? "ADBUS" : "BDBUS";
    const std::string_view high = interfaceIndex == 0 ? "ACBUS" : "BCBUS";
    if (stem == "GPIOL" || stem == low)
        return bit;
    if (stem == "GPIOH" || stem == high)
        return 8 + bit;
    return std::nullopt;
}

}  // namespace sim

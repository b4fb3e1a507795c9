#pragma once
// The sixteen MPSSE pins of one chip interface and their names.
#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

enum Level : std::uint8_t { Low = 0, High = 1 };

constexpr int kPinCount = 16;  // pins 0-7: GPIOL0-7 (xDBUS), pins 8-15: GPIOH0-7 (xCBUS)

// Pin number for "GPIOL3", "GPIOH7", or the chip's own names: "ADBUS0".."ACBUS7" on interface 0,
// "BDBUS0".."BCBUS7" on interface 1. Empty when the name is not a pin of that interface.
std::optional<int> ParsePin(std::string_view name, int interfaceIndex = 0);

}  // namespace sim

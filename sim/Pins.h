#pragma once
// The pins of one simulated chip interface, laid out as every port lays them out
// (port/PortModel.h): bit i is pin i of the low group, bit 8+i pin i of the high group.
#include "port/PortModel.h"

#include <cstdint>

namespace sim {

enum Level : std::uint8_t { Low = 0, High = 1 };

constexpr int kPinCount = port::kPinBits;

}  // namespace sim

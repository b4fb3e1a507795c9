#pragma once
// Outputs whose pin reads back other than the level driven on it: a short, a pin held from
// outside, two outputs driving against each other.
#include <cstdint>

// Bit i: pin i of GPIOL, bit 8+i: pin i of GPIOH; a direction bit 1 is an output.
constexpr std::uint16_t MismatchedOutputs(std::uint16_t direction, std::uint16_t driven, std::uint16_t read)
{
    return direction & (driven ^ read);
}

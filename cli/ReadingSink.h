#pragma once
// What mon hands on at every reading, beside printing its edges: a recorder attaches here.
#include <cstdint>

namespace cli {

struct Reading {
    std::uint64_t micros;     // on the clock seam
    std::uint16_t levels;     // bit i: L i, bit 8+i: H i
    std::uint16_t direction;  // 1 = output
    std::uint16_t driven;
};

class IReadingSink {
public:
    virtual ~IReadingSink() = default;
    virtual void OnReading(const Reading& reading) = 0;
};

}  // namespace cli

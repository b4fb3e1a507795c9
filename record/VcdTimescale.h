#pragma once
// A VCD timescale: 1, 10 or 100 of s, ms, us, ns or ps, the only values readers accept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct VcdTimescale {
    std::uint64_t picos = 1'000'000;  // one unit of time in the file, in picoseconds: 1 us

    // "1 ms", as written between $timescale and $end.
    std::string Text() const;
    // "1ms", "100 us", "10ns": null for anything readers would not accept.
    static std::optional<VcdTimescale> Parse(std::string_view text);
    // The coarsest timescale that still puts ten units into one sample period, so that a
    // reader that samples the file at the timescale (sigrok) makes few samples and every
    // sample keeps its place; 1 us when the period is unknown (0).
    static VcdTimescale Fit(std::uint64_t periodPicos);

    bool operator==(const VcdTimescale&) const = default;
};

#pragma once
// A small VCD reader for the tests: every 1-bit wire's changes, by name.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct VcdFile {
    std::vector<std::string> sections;  // the header's section keywords in order ("date", "var", ...)
    std::string timescale;              // its contents, blanks squeezed: "1 us"
    std::vector<std::string> comments;
    std::vector<std::string> names;  // wires in declaration order
    // name -> (time, value) for every value written, the $dumpvars ones at their time
    std::map<std::string, std::vector<std::pair<std::uint64_t, char>>> changes;
    std::vector<std::uint64_t> times;  // every "#time" in order
    std::string error;                 // non-empty: the file is not well formed
};

VcdFile ReadVcd(const std::string& path);

// The wire's value at the given time ('?' before its first value).
char ValueAt(const VcdFile& file, const std::string& name, std::uint64_t time);

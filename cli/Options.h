#pragma once
// The command line of pinvane-cli: the verb, its operands and the options, wherever they stand.
#include "driver/table/DriverTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
    std::string verb;
    std::vector<std::string> operands;
    DriverChoice driver;
    std::optional<std::string> device;  // -d/--device
    bool json = false;
    bool help = false;
    bool version = false;

    bool numeric = false;                     // get
    std::optional<std::uint64_t> holdMicros;  // set: --hold-period
    std::vector<std::uint64_t> toggleMicros;  // set: -t/--toggle
    std::uint64_t periodMicros = 0;           // mon: --period; 0 = as fast as the exchange goes
    std::optional<std::string> format;        // mon: -F/--format
    bool initialState = false;                // mon: -I/--initial-state
    std::optional<std::uint64_t> numEvents;   // mon: -n/--num-events
    std::optional<std::uint64_t> idleMicros;  // mon: --idle-timeout
    std::string edges = "both";               // mon: -e/--edges
    std::optional<std::string> vcdPath;       // mon: --vcd, the file every reading is recorded to
    bool interactive = false;                 // run: -i/--interactive, each line run as it arrives

    std::string error;  // non-empty: not understood (exit status 2)
};

Options ParseOptions(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();

}  // namespace cli

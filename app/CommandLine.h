#pragma once
// What the program was asked for on its command line.
#include "driver/table/DriverTable.h"
#include "driver/table/OptionParser.h"
#include "record/VcdTimescale.h"

#include <optional>
#include <span>
#include <string>

struct CommandLine {
    DriverChoice driver;                    // empty name: the default choice
    bool fastExchange = false;              // the batched pin exchange in place of the four-write one
    std::string recordPath;                 // --record: the VCD file every cycle is recorded to, empty for none
    std::optional<VcdTimescale> timescale;  // --timescale: the recording's, in place of the one that fits the cycle
    bool watchDevices = false;              // the device list follows devices as they come and go
    bool anyPort = false;                   // each interface opened as the port it is, not as the 16-pin MPSSE
    bool cbus = false;                      // the CBUS bit-bang port instead of the data pins (implies anyPort)
    std::string boardPath;                  // --board: the board file of the device, empty for none
    bool help = false;
    bool version = false;
    std::string error;  // non-empty: the arguments were not understood
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// Every option the window takes, for --help and the completion.
std::span<const OptionDecl* const> WindowOptionDecls();

// The text of --help, for the program named `program`.
std::string UsageText(const std::string& program);

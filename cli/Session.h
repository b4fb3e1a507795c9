#pragma once
// What every verb works with: the options, the output, the chosen device and its open channel.
#include "Devices.h"
#include "ExitStatus.h"
#include "Options.h"
#include "Output.h"
#include "driver/FtDevice.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// An outcome other than a driver failure that ends the verb: its message (may be empty) and status.
struct CliExit {
    ExitStatus status;
    std::string message;
};

// The open device: both groups' directions and driven levels, exchanged in one round trip.
class CPinChannel {
public:
    // Opens the device with the window's bring-up and the sync with Send Immediate after each byte.
    // Raises CFtException; CliExit on a sync fault.
    explicit CPinChannel(const ListedDevice& device, bool openBySerial);

    // Drives direction and levels, returns the levels read (bit i: L i, bit 8+i: H i).
    std::uint16_t Exchange();

    std::uint16_t direction = 0;
    std::uint16_t driven = 0;

private:
    CFtDevice m_device;
};

class CSession {
public:
    CSession(const Options& options, COutput& output, std::istream& input) : options(options), out(output), in(input) {}

    // The device -d names, from a fresh listing. CliExit when none or several fit.
    const ListedDevice& Device();
    CPinChannel Open();

    // Pins named on the command line (all sixteen when none); CliExit(usage) for an unknown name.
    std::vector<int> PinsOf(const std::vector<std::string>& names);

    const Options& options;
    COutput& out;
    std::istream& in;                       // standard input, for run -
    std::string driverName = "in-process";  // the backend in use, as the start-up line names it

private:
    std::vector<ListedDevice> m_devices;
    std::optional<ListedDevice> m_chosen;
};

// A pin's wanted state from VALUE: 1/0, high/low, on/off, active/inactive, true/false, or in.
enum class PinValue { Low, High, Input };
std::optional<PinValue> ParsePinValue(const std::string& text);

// PIN=VALUE; CliExit(usage) naming the fault.
std::pair<int, PinValue> ParseAssignment(const std::string& text, const ChipInfo& chip);

}  // namespace cli

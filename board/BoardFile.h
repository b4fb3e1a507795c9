#pragma once
// Board files: one board in TOML, the device it is on, a net name and the intended use of each
// pin, and the intended wiring. Read in two steps: the text first (the device is known only once
// the file is read), then the pin names against the chip of the device it is used with.
//
//   [device]                      serial, description, usb, interface ("A", "B"), chip
//   [pins]
//   L0 = { net = "LOOP0", direction = "out", safe = "low" }
//   H7 = { net = "PWR_EN", leave_alone = true, active_low = true }
//   L5 = "BOOT_N"                 a net name alone
//   [nets]                        pins joined on the board: two or more each
//   LOOP0 = ["L0", "H0"]
//
// Pins that carry the same net name are joined, whichever table names them.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// A board file that cannot be read or is wrong; what() is "FILE:LINE: what" (or "FILE: what"),
// with control characters replaced.
class CBoardError : public std::runtime_error {
public:
    explicit CBoardError(const std::string& what);
};

enum class Direction : std::uint8_t { Any, In, Out };

// Which device the board is on; every field given must match.
struct DeviceSpec {
    std::optional<std::string> serial;
    std::optional<std::string> description;
    std::optional<std::string> usb;  // bus and port path, such as 1-4.2
    std::optional<char> interfaceLetter;
    std::optional<std::string> chip;
    int line = 0;
};

// One pin as the file describes it. Levels are electrical (active_low does not turn them).
struct PinEntry {
    std::string written;  // the pin's name as written
    int line = 0;
    int pin = -1;     // its number on the chip, once resolved
    std::string net;  // may be empty: a pin described without a name
    bool activeLow = false;
    Direction direction = Direction::Any;
    std::optional<bool> safeHigh;  // the level it rests at when it is an output
    std::optional<bool> pullHigh;  // pulled up (true) or down on the board
    std::optional<bool> tieHigh;   // tied to a rail: never driven
    bool leaveAlone = false;       // never driven without asking
};

// Pins with one net name: joined on the board when there are two or more.
struct Net {
    std::string name;
    std::vector<std::size_t> pins;  // indices into Board::pins
    int line = 0;                   // where the net is first named
};

struct Board {
    std::string path;
    std::string name;  // the board's own title, where the file gives one
    DeviceSpec device;
    std::vector<PinEntry> pins;
    std::vector<Net> nets;  // once resolved: in the order they are first named

    const PinEntry* PinAt(int pin) const;
    const Net* NetNamed(std::string_view name) const;
    const Net* NetOf(int pin) const;
};

// The text of a board file, checked for its form (FILE:LINE for each fault). Throws CBoardError.
Board ParseBoardText(std::string_view text, const std::string& fileName);
Board ReadBoardFile(const std::string& path);

// What the chip of the chosen device calls its pins.
struct PinNaming {
    std::string chip;                                           // "FT232H", for messages
    std::function<std::optional<int>(std::string_view)> parse;  // any spelling of a pin's name
    std::function<bool(int)> present;                           // the chip brings the pin out
    std::function<std::string(int)> name;                       // the name messages use
    // What to say after a name that is no pin ("FT232R has no MPSSE ...; L0-L7, D0-7"); may be unset.
    std::function<std::string(std::string_view)> unknown;
};

// The pins' numbers and the nets, against the chip. Refuses a pin the chip lacks, a pin named
// twice, a net name that is also a pin's name, and a net of [nets] with fewer than two pins.
void ResolveBoard(Board& board, const PinNaming& naming);

}  // namespace board

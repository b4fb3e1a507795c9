#pragma once
// What every verb works with: the options, the output, the chosen device and its open channel.
#include "Devices.h"
#include "EepromFinding.h"
#include "ExitStatus.h"
#include "Options.h"
#include "Output.h"
#include "board/BoardFile.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "port/PortEngine.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class CHeldLink;

// The open device: both groups' directions and driven levels, exchanged in one round trip.
// Either the device itself or the held session that has it open (CHeldLink).
class CPinChannel {
public:
    // Opens exactly the listed device with its port's engine; an MPSSE port with the window's
    // bring-up and the sync with Send Immediate after each byte. Raises CFtException; CliExit on
    // a sync fault.
    CPinChannel(const ListedDevice& device, const PortModel& port, std::uint16_t drivable);
    // Through the session that holds the device: the pins start where the session has them.
    explicit CPinChannel(std::unique_ptr<CHeldLink> link);
    ~CPinChannel();

    // Drives direction and levels, returns the levels read (bit i: L i, bit 8+i: H i). Through
    // a session, direction and driven become the session's (another client may have moved pins).
    std::uint16_t Exchange();

    // The session the pins go through, or null when the device is open here.
    CHeldLink* Held() const { return m_held.get(); }

    std::uint16_t direction = 0;
    std::uint16_t driven = 0;
    // Told of every exchange: the directions and levels sent, the levels read (a recording).
    std::function<void(std::uint16_t direction, std::uint16_t driven, std::uint16_t levels)> onExchange;

    // The channel itself, for a verb that talks to the MPSSE in its own way (capture).
    CFtDevice& Device() { return m_device; }

    // Why the pin cannot be an output here: a CBUS pin that the EEPROM does not set up as I/O
    // (read once per open, when a pin is first to be driven). Empty when it can; through a
    // session, what its holder said it would refuse.
    std::string WhyNotDriven(int bit);
    // CliExit(usage) with `where` before the reason, for the first of the bits that cannot be outputs.
    void CheckDrivable(std::uint16_t bits, const std::string& where = {});
    // What the read found; null where none was read (yet, or ever: every port but CBUS).
    const EepromFinding* Eeprom() const { return m_eeprom ? &*m_eeprom : nullptr; }

private:
    CFtDevice m_device;
    std::unique_ptr<CHeldLink> m_held;
    std::unique_ptr<port::CPortEngine> m_engine;
    std::optional<PortModel> m_port;  // a CBUS port's, whose EEPROM decides what it drives
    std::optional<EepromFinding> m_eeprom;
    std::uint16_t m_drivable = 0xFFFF;
};

// A wanted level: "high" and "low" are the electrical levels; 1/0, on/off, active/inactive and
// true/false are logical, turned round on a pin the board marks active-low (as gpioset -l).
enum class PinValue { Low, High, Input };

// The names the verbs take and print for pins: the chip's names and, with a board file, the net
// names. Levels go through here too, for the board's active-low pins.
class CPinNamer {
public:
    CPinNamer(PortModel port, const board::Board* board) : m_port(std::move(port)), m_board(board) {}

    // A pin by any of its names or its net name; CliExit(usage) naming the fault and the names
    // the port takes.
    int Pin(const std::string& name) const;
    std::optional<int> Find(const std::string& name) const;

    std::string Net(int pin) const;  // empty without one
    bool ActiveLow(int pin) const;
    bool LeaveAlone(int pin) const;
    // How a pin is shown: as typed (or its net name, else L/H name), with the other name beside it.
    // RESET_N(L5), or L5(RESET_N) as typed; L5 without a net.
    std::string Label(int pin, const std::string& typed = {}) const;
    std::string Quoted(int pin, const std::string& typed = {}) const;  // "RESET_N"(L5)
    // The logical level of an electrical one, and back (the same turn).
    bool Logical(int pin, bool high) const { return high != ActiveLow(pin); }

    const ChipInfo& Chip() const { return m_port.chip; }
    const PortModel& Port() const { return m_port; }
    const board::Board* Board() const { return m_board; }

private:
    std::string Labelled(int pin, const std::string& typed, bool quoted) const;

    PortModel m_port;
    const board::Board* m_board;
};

class CSession {
public:
    CSession(const Options& options, COutput& output, std::istream& input);
    ~CSession();

    // The device -d names, from a fresh listing. CliExit when none or several fit.
    const ListedDevice& Device();
    // The device, through the session that holds it when there is one (--session: only so).
    CPinChannel Open();
    // The device itself, never through a session.
    CPinChannel OpenDirect();
    // Takes this device and board file as the ones the options name (the holder's connections).
    void Choose(const ListedDevice& device, const board::Board* board)
    {
        m_chosen = device;
        if (board != nullptr)
            m_board = *board;
        m_boardLooked = true;
    }

    // Pins named on the command line (all sixteen when none); CliExit(usage) for an unknown name
    // or a pin named twice. Names that no chip and no board file has are refused before the
    // device is listed.
    std::vector<int> PinsOf(const std::vector<std::string>& names);

    // Whether the device has been chosen already (a request of a session).
    bool DeviceKnown() const { return m_chosen.has_value(); }
    // The checks of PinsOf that need no device, made before it is listed (none once it is).
    void CheckPinsEarly(const std::vector<std::string>& names) const;

    // Before the device is listed: whether a name that is no chip's pin may yet be a net of a
    // board file (--board is given, or the user's folder keeps board files).
    bool NetNamesPossible() const;

    // After a driver failure: whether it looks like the device went away (an I/O error, or not
    // found by a call other than the open, and the device is no longer listed).
    bool DeviceLeft(const CFtException& failure);
    // The port of the chosen device's interface, whose pins the verbs drive and read.
    const PortModel& Port();

    // The board file (--board, or the one kept for the device's serial), resolved against the
    // chosen device; null without one. CliExit(usage) for a faulty file.
    const board::Board* Board();
    // The chip's names and the board's, for the chosen device.
    const CPinNamer& Names();

    const Options& options;
    COutput& out;
    std::istream& in;  // standard input, for run -
    std::string driverName = "in-process";
    std::uint64_t runStartMicros =
        0;  // run: when its device was opened, for the steps' times  // the backend in use, as the start-up line names it

private:
    std::vector<ListedDevice> m_devices;
    std::optional<ListedDevice> m_chosen;
    std::unique_ptr<CHeldLink> m_held;  // the session Device() found by serial, for Open()
    std::optional<board::Board> m_board;
    bool m_boardLooked = false;
    std::optional<CPinNamer> m_names;
    std::optional<PortModel> m_port;
};

// A pin's wanted state from VALUE: 1/0, high/low, on/off, active/inactive, true/false, or in;
// logical levels turned for an active-low pin.
std::optional<PinValue> ParsePinValue(const std::string& text, bool activeLow = false);

// PIN=VALUE (or NET=VALUE, or "PIN"=VALUE as get prints it); CliExit(usage) naming the fault.
std::pair<int, PinValue> ParseAssignment(const std::string& text, const CPinNamer& names);

// Names checked before the device is known. A name of some chip's MPSSE pin is its pin (chipOnly:
// it is one interface's own, ADBUS2, to be checked against the device); another name waits for
// the device (nothing) when a board file may give it, else it is CliExit(usage).
std::optional<int> EarlyPin(const std::string& name, bool netsPossible, bool* chipOnly = nullptr);
// PIN=VALUE the same way: the value is checked, the pin as EarlyPin.
std::optional<std::pair<int, PinValue>> EarlyAssignment(const std::string& text, bool netsPossible, bool* later = nullptr);
// The pin part of PIN=VALUE as written, without the quotes of "PIN"=VALUE.
std::string AssignedName(const std::string& text);

// "'L0' and 'ADBUS0' are the same pin" for the first pin that comes twice, else empty.
std::string RepeatedPin(const std::vector<int>& pins, const std::vector<std::string>& spellings);

// The line said after the driver's message when DeviceLeft.
inline constexpr const char* kDeviceLeftNote = "the device is no longer listed: it was probably unplugged";

// Whether a listed device is the one a board file describes.
bool DeviceFits(const ListedDevice& device, const board::DeviceSpec& spec);

// The folder of board files kept per device serial ($XDG_CONFIG_HOME or ~/.config, then
// pinvane/boards); empty when no home is known.
std::string UserBoardFolder();
// Puts another folder in its place (tests); empty: the environment's again. Returns the previous.
std::string SetUserBoardFolder(std::string folder);

}  // namespace cli

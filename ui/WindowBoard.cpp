/*
 * Holds a board file in two forms: as read, and as a copy resolved against the selected device's
 * chip. Read accepts a file once some candidate port can take its pins. Select then makes or drops
 * the resolved copy each time the dialog's selection changes, and it has to run before the pin
 * texts say anything. The net lines, notes and questions draw on that copy alone, so without a
 * fitting device they come out empty.
 */
#include "WindowBoard.h"

#include "board/DeviceFit.h"
#include "port/PortModel.h"

#include <filesystem>
#include <vector>

namespace {

std::string PinText(int pin, const port::PortModel* shown)
{
    // A port that lacks the pin falls back to the row name, just as no port at all does.
    const port::PortPin* named = shown != nullptr ? shown->Pin(pin) : nullptr;
    return named != nullptr ? named->name : port::GroupPinName(pin);
}

std::string PinAndNet(const board::PinEntry& entry, const port::PortModel* shown)
{
    return PinText(entry.pin, shown) + (entry.net.empty() ? "" : " (" + entry.net + ")");
}

// The port a device's pins are named by: the one the window opens there with the option, the
// chip's own otherwise (what pinvane-cli takes).
port::PortModel PortFor(const port::ChipInfo& chip, bool cbus)
{
    return cbus && port::HasCbusPort(chip) ? port::CbusPortOf(chip) : port::PortOf(chip);
}

}  // namespace

CWindowBoard CWindowBoard::Read(const std::string& path, bool cbus)
{
    board::Board file = board::ReadBoardFile(path);
    // Before any device is known: against a port the window could name the device's pins by,
    // for the chip and interface the file names, or for any where it names none (the 16 MPSSE
    // pins first, whose fault is the one told when no port takes the file).
    const board::DeviceSpec& spec = file.device;
    // A file naming neither chip nor interface is tried on A to D for each chip in turn; one
    // naming a chip and interface B gets a single attempt.
    const std::string letters = spec.interfaceLetter ? std::string(1, *spec.interfaceLetter) : std::string("ABCD");
    std::vector<std::string> chips{spec.chip.value_or("unknown")};
    if (!spec.chip)
        for (const port::ChipRow& row : port::Chips())
            chips.emplace_back(row.name);
    std::optional<board::CBoardError> first;
    for (const std::string& chip : chips) {
        for (const char letter : letters) {
            // Resolving changes the board it is given, so each attempt starts from a fresh copy
            // and the object returned keeps the file as read. Select can then resolve it against
            // the real device.
            board::Board check = file;
            try {
                board::ResolveBoard(check, board::NamingOf(PortFor({chip, letter, ""}, cbus)));
                return CWindowBoard(std::move(file), cbus);
            } catch (const board::CBoardError& e) {
                if (!first)
                    first = e;
            }
        }
    }
    // There is at least one chip and one letter, and each attempt either returns or lands in the
    // catch, so first holds an error by now.
    throw *first;
}

bool CWindowBoard::Fits(const FtDeviceInfo& entry, const FtListedDetails& details) const
{
    // The chip is worked out from the same two values as in Select, so the chip tested here is
    // also the one the pins are resolved against.
    return board::DeviceFits(
        {entry.szDescription, entry.szSerialNumber, details.usbLocation, port::ChipOf(details.chip, entry.szDescription)},
        m_file.device);
}

void CWindowBoard::Select(const FtDeviceInfo* entry, const FtListedDetails& details)
{
    // Both are cleared before any early return, so the names and the message of the previous
    // device cannot outlive its selection.
    m_fitted.reset();
    m_line.clear();
    if (entry == nullptr)
        return;
    if (!Fits(*entry, details)) {
        m_line = "Not the device " + FileName() + " describes: no net names.";
        return;
    }
    // Worked on as a local copy and stored only after success: a failure leaves m_fitted empty,
    // and m_file stays unresolved for the next device.
    board::Board fitted = m_file;
    try {
        board::ResolveBoard(fitted, board::NamingOf(PortFor(port::ChipOf(details.chip, entry->szDescription), m_cbus)));
    } catch (const board::CBoardError& e) {
        m_line = e.what();  // its chip lacks a pin the file names: no names rather than some
        return;
    }
    m_fitted = std::move(fitted);
}

std::string CWindowBoard::FileName() const { return std::filesystem::path(m_file.path).filename().string(); }

// The entry belongs to m_fitted, so the pointer must not be kept across a call to Select.
const board::PinEntry* CWindowBoard::EntryOf(int pin) const { return m_fitted ? m_fitted->PinAt(pin) : nullptr; }

std::optional<std::string> CWindowBoard::NetLine(int pin, const port::PortModel* shown) const
{
    const board::PinEntry* entry = EntryOf(pin);
    if (entry == nullptr)
        return std::nullopt;
    std::vector<std::string> said;
    if (entry->activeLow)
        said.emplace_back("active low");
    if (entry->leaveAlone)
        said.emplace_back("leave alone");
    if (entry->direction != board::Direction::Any)
        said.emplace_back(entry->direction == board::Direction::Out ? "output" : "input");
    // This and the next two are optional flags with three states: unset says nothing, while false
    // is a statement of its own ("safe low"). A net SDA that is active low and pulled up reads
    // "SDA (active low, pulled up)".
    if (entry->safeHigh)
        said.emplace_back(*entry->safeHigh ? "safe high" : "safe low");
    if (entry->pullHigh)
        said.emplace_back(*entry->pullHigh ? "pulled up" : "pulled down");
    if (entry->tieHigh)
        said.emplace_back(*entry->tieHigh ? "tied high" : "tied low");
    std::string attributes;
    for (const std::string& s : said)
        attributes += (attributes.empty() ? "" : ", ") + s;
    std::string line = entry->net.empty() ? "no net name" : entry->net;
    if (!attributes.empty())
        line += " (" + attributes + ")";
    // The pins it is joined to on the board.
    if (const board::Net* net = m_fitted->NetOf(pin); net != nullptr && net->pins.size() > 1) {
        std::string others;
        // net->pins holds positions in m_fitted->pins, not pin numbers, hence the lookup before
        // comparing with pin.
        for (const std::size_t k : net->pins) {
            if (m_fitted->pins[k].pin != pin)
                others += (others.empty() ? "" : ", ") + PinText(m_fitted->pins[k].pin, shown);
        }
        line += ", joined to " + others;
    }
    return line;
}

std::string CWindowBoard::Note(int pin) const
{
    // ShowBoard asks for every pin after each Select, so the empty result also wipes the note left
    // by an earlier device.
    const board::PinEntry* entry = EntryOf(pin);
    return entry != nullptr ? entry->net : std::string();
}

std::uint16_t CWindowBoard::LeaveAlonePins() const
{
    std::uint16_t pins = 0;
    if (m_fitted) {
        // Entries outside the bit range are skipped before the shift, which a negative count would
        // make undefined. Pins 3 and 8 give 0x0108.
        for (const board::PinEntry& entry : m_fitted->pins)
            if (entry.leaveAlone && entry.pin >= 0 && entry.pin < port::kPinBits)
                pins = static_cast<std::uint16_t>(pins | 1u << entry.pin);
    }
    return pins;
}

std::string CWindowBoard::LeaveAloneQuestion(int pin, const port::PortModel* shown) const
{
    // An empty result means no question is needed, and OnPinBoxClicked then lets the tick stand.
    const board::PinEntry* entry = EntryOf(pin);
    if (entry == nullptr || !entry->leaveAlone)
        return {};
    return PinAndNet(*entry, shown) + " is to be left alone: " + FileName() +
           " says so, since driving it can upset the board (such a pin may switch its power or "
           "reset a part of it).\n\nMake " +
           PinText(pin, shown) + " an output all the same?";
}

std::string CWindowBoard::OpenQuestion(std::uint16_t outputs, const port::PortModel* shown) const
{
    std::string pins;
    int count = 0;
    for (int pin = 0; pin < port::kPinBits; ++pin) {
        // The mask is applied here again, so a caller may pass all its outputs: 0x0109 with 0x0108
        // to be left alone asks about pins 3 and 8. A bit that survives comes from an entry of
        // m_fitted, which is why EntryOf is used without a null test.
        if (((outputs & LeaveAlonePins()) >> pin) & 1u) {
            pins += (pins.empty() ? "" : ", ") + PinAndNet(*EntryOf(pin), shown);
            ++count;
        }
    }
    if (count == 0)
        return {};
    const bool one = count == 1;
    // The promise about answering No is kept by ConfirmLeaveAloneAtOpen, which unticks those Dir
    // boxes; the wording and that code have to change together.
    return pins + (one ? " is" : " are") + " to be left alone (" + FileName() + " says so), but " +
           (one ? "its Dir box is" : "their Dir boxes are") + " checked: Open would drive " + (one ? "it" : "them") +
           ".\n\nOpen with " + (one ? "it as an output" : "them as outputs") + "? No makes " +
           (one ? "it an input" : "them inputs") + " first.";
}

/*
 * Builds the model of one interface as a GPIO port and translates between its bits and the names
 * people type or read. PortOf, CbusPortOf and Mpsse16PortOf pick a kind, fill the pin list in bit
 * order and end in Finish, which derives the mask from it; a port without pins leaves both empty.
 * The naming and parsing functions read the finished model and change nothing. ParsePin answers
 * with a bit or nothing, and WhyNotPin and WhyMissing then put the reason for a refusal into
 * words.
 */
#include "PortModel.h"

#include <cctype>
#include <charconv>

namespace port {

namespace {

std::string Upper(std::string_view text)
{
    // The cast to unsigned char matters: std::toupper is undefined for a negative char, which a
    // byte above 0x7F can be.
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Only `text` is folded, so `word` must be given in upper case.
bool Contains(const std::string& text, std::string_view word) { return Upper(text).find(word) != std::string::npos; }

// The UART names of the data pins of FT232R, FT232BM and FT-X, D0 first.
constexpr const char* kUartSignals[8] = {"TXD", "RXD", "RTS#", "CTS#", "DTR#", "DSR#", "DCD#", "RI#"};

bool SingleUart(const std::string& base) { return base == "FT232R" || base == "FT-X" || base == "FT232BM"; }

// High pins start at bit 8 however many low ones there are. Low pins go in first, which keeps the
// list in bit order; PinList relies on that. With 8 and 4 the bits are 0-7 and 8-11.
void AddBusPins(PortModel& port, char letter, int lowCount, int highCount)
{
    for (int i = 0; i < lowCount; ++i)
        port.pins.push_back({i, std::string(1, letter) + "DBUS" + std::to_string(i), ""});
    for (int i = 0; i < highCount; ++i)
        port.pins.push_back({8 + i, std::string(1, letter) + "CBUS" + std::to_string(i), ""});
}

// `count` may be at most 8, the size of kUartSignals.
void AddDataPins(PortModel& port, int count)
{
    for (int i = 0; i < count; ++i)
        port.pins.push_back({i, "D" + std::to_string(i), kUartSignals[i]});
}

// Must run after the last pin is added: Has() looks at the mask while Pin() looks at the list, and
// this keeps the two in step. Pins 0-7 and 8-11 give mask 0x0FFF.
PortModel Finish(PortModel port)
{
    for (const PortPin& pin : port.pins)
        port.mask = static_cast<std::uint16_t>(port.mask | (1u << pin.bit));
    return port;
}

// A name of the 16-pin layout ("H3", "GPIOH3", "ACBUS3") and its bit, on the port's interface.
std::optional<int> SixteenPinBit(const std::string& upper, char letter)
{
    // Goes through all sixteen bits whether or not a port has them, so that WhyNotPin can
    // recognise a name such as "H3" on a port with no high byte. Bus names match for the given
    // interface letter alone.
    for (int bit = 0; bit < kPinBits; ++bit) {
        const std::string bus = std::string(1, letter) + (bit < 8 ? "DBUS" : "CBUS") + std::to_string(bit % 8);
        if (upper == PinName(bit) || upper == GroupPinName(bit) || upper == bus)
            return bit;
    }
    return std::nullopt;
}

}  // namespace

const char* KindName(PortKind kind)
{
    switch (kind) {
    case PortKind::Mpsse16:
        return "mpsse16";
    case PortKind::Mpsse12:
        return "mpsse12";
    case PortKind::Mpsse8:
        return "mpsse8";
    case PortKind::BitBang8:
        return "bitbang8";
    case PortKind::BitBang4:
        return "bitbang4";
    case PortKind::Cbus4:
        return "cbus4";
    case PortKind::None:
        break;
    }
    return "none";
}

bool IsMpsse(PortKind kind) { return kind == PortKind::Mpsse16 || kind == PortKind::Mpsse12 || kind == PortKind::Mpsse8; }

// The pointer goes into `pins`: it lasts no longer than the model and is no good once the list
// changes. Null for a bit the port lacks.
const PortPin* PortModel::Pin(int bit) const
{
    for (const PortPin& pin : pins)
        if (pin.bit == bit)
            return &pin;
    return nullptr;
}

// Lookup is by base chip but the text uses chip.type, so a variant keeps its own name. An
// interface letter other than 'A' is shown even for a chip not listed here.
std::string PortModel::Label() const
{
    const std::string base = BaseChip(chip.type);
    const bool several = base == "FT2232H" || base == "FT4232H" || base == "FT2232D" || chip.interfaceLetter != 'A';
    return chip.type + (several ? std::string(" ") + chip.interfaceLetter : "");
}

PortModel Mpsse16PortOf(const ChipInfo& chip)
{
    PortModel port{chip, PortKind::Mpsse16, {}, 0};
    AddBusPins(port, chip.interfaceLetter, 8, 8);
    return Finish(std::move(port));
}

// Tests the base chip, so variants of one chip get the same port. On FT4232H, interfaces A and B
// are MPSSE and C and D are bit-bang; on FT2232D only A is MPSSE.
PortModel PortOf(const ChipInfo& chip)
{
    const std::string base = BaseChip(chip.type);
    const char letter = chip.interfaceLetter;
    PortModel port{chip, PortKind::None, {}, 0};
    if (base == "FT4232H") {
        port.kind = letter <= 'B' ? PortKind::Mpsse8 : PortKind::BitBang8;
        AddBusPins(port, letter, 8, 0);
    } else if (base == "FT2232D") {
        port.kind = letter == 'A' ? PortKind::Mpsse12 : PortKind::BitBang8;
        AddBusPins(port, letter, 8, letter == 'A' ? 4 : 0);
    } else if (SingleUart(base)) {
        // FT230X and FT234XD bring out four of the data pins; the release number does not tell
        // them from the FT231X, their product string does.
        const bool four = base == "FT-X" && (Contains(chip.description, "FT230X") || Contains(chip.description, "FT234X"));
        port.kind = four ? PortKind::BitBang4 : PortKind::BitBang8;
        AddDataPins(port, four ? 4 : 8);
    } else if (base == "FT232AM") {
        port.kind = PortKind::None;
    } else {
        // FT232H, FT2232H and a chip not known: the 16-pin MPSSE, which the sync proves or not.
        return Mpsse16PortOf(chip);
    }
    return Finish(std::move(port));
}

// Having the bit is not enough: FT232R has bit 0, but on a bit-bang port, so the answer is no. A
// chip of unknown type gets yes for whatever bit is asked.
bool MpsseReaches(int bit, const ChipInfo& chip)
{
    const PortModel port = PortOf(chip);
    return chip.type == "unknown" || (IsMpsse(port.kind) && port.Has(bit));
}

bool HasCbusPort(const ChipInfo& chip)
{
    const std::string base = BaseChip(chip.type);
    return base == "FT232R" || base == "FT-X" || base == "FT232H";
}

PortModel CbusPortOf(const ChipInfo& chip)
{
    PortModel port{chip, PortKind::None, {}, 0};
    // The port returned here has no pins and a zero mask, so ParsePin on it finds nothing and
    // callers need no test of their own first.
    if (!HasCbusPort(chip))
        return port;
    port.kind = PortKind::Cbus4;
    // FT232H: CBUS bits 0-3 are ACBUS5, ACBUS6, ACBUS8 and ACBUS9.
    const bool h = BaseChip(chip.type) == "FT232H";
    // The bits are renumbered 0-3, so ACBUS8 is bit 2 of this port. The EEPROM decoder for FT232H
    // uses the same order when it fills cbusIo.
    const int acbus[4] = {5, 6, 8, 9};
    for (int i = 0; i < 4; ++i)
        port.pins.push_back({i, h ? "ACBUS" + std::to_string(acbus[i]) : "CBUS" + std::to_string(i), ""});
    return Finish(std::move(port));
}

// Bits 8 and up are the high group: 11 gives "H3".
std::string PinName(int bit) { return (bit < 8 ? "L" : "H") + std::to_string(bit % 8); }

std::string GroupPinName(int bit) { return (bit < 8 ? "GPIOL" : "GPIOH") + std::to_string(bit % 8); }

std::string ChipPinName(int bit, const PortModel& port)
{
    if (const PortPin* pin = port.Pin(bit))
        return pin->name;
    const char letter = port.chip.interfaceLetter;
    return std::string(1, letter) + (bit < 8 ? "DBUS" : "CBUS") + std::to_string(bit % 8);
}

// A name made up wholly of digits is taken as a bit number and settled at once: "11" is H3 on a
// 16-pin port and nothing on an 8-pin one. Text with anything after the digits goes on to the name
// search.
std::optional<int> ParsePin(std::string_view name, const PortModel& port)
{
    int offset = -1;  // the bit, as pinvane-cli mon prints it
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), offset);
    if (!name.empty() && ec == std::errc() && end == name.data() + name.size())
        return port.Has(offset) ? std::optional<int>(offset) : std::nullopt;
    const std::string upper = Upper(name);
    for (const PortPin& pin : port.pins) {
        // RTS# also as RTS: a script's comments start at '#'.
        const bool signal =
            !pin.signal.empty() && (upper == pin.signal || (pin.signal.back() == '#' && upper + "#" == pin.signal));
        if (upper == PinName(pin.bit) || upper == GroupPinName(pin.bit) || upper == pin.name || signal)
            return pin.bit;
        // On FT232H the pins of this port are named ACBUS5, 6, 8 and 9, so CBUS0-3 is accepted
        // here as a second name.
        if (port.kind == PortKind::Cbus4 && upper == "CBUS" + std::to_string(pin.bit))
            return pin.bit;
    }
    return std::nullopt;
}

std::string PinList(const PortModel& port)
{
    // Has to come first: front() below is undefined on an empty list.
    if (port.pins.empty())
        return "no pins";
    int low = 0, high = 0;
    for (const PortPin& pin : port.pins)
        (pin.bit < 8 ? low : high) += 1;
    std::string list = "L0-L" + std::to_string(low - 1);
    if (high > 0)
        list += ", H0-H" + std::to_string(high - 1);
    // Listed one by one, since ACBUS5, 6, 8 and 9 are not an unbroken run that a range could show.
    if (port.kind == PortKind::Cbus4) {
        for (const PortPin& pin : port.pins)
            list += ", " + pin.name;
        return list;
    }
    // The first name already ends in 0, so adding "-7" to "ADBUS0" makes "ADBUS0-7".
    const std::string first = port.pins.front().name;
    list += ", " + first + "-" + std::to_string(low - 1);
    if (high > 0) {
        // Pin(8) cannot be null here: the high pins were added from bit 8 on, and there is at
        // least one.
        const std::string firstHigh = port.Pin(8)->name;
        list += ", " + firstHigh + "-" + std::to_string(high - 1);
    }
    if (!port.pins.front().signal.empty()) {
        list += " (";
        for (int i = 0; i < low; ++i)
            list += (i > 0 ? " " : "") + port.pins[static_cast<std::size_t>(i)].signal;
        list += ")";
    }
    return list;
}

std::string WhyMissing(int bit, const PortModel& port)
{
    // Empty means no complaint. Past this point the bit is known to be missing, so the texts can
    // speak of the kind of port alone.
    if (port.Has(bit))
        return {};
    const std::string label = port.Label();
    switch (port.kind) {
    case PortKind::None:
        return label + " has no GPIO port";
    case PortKind::Mpsse8:
        return label + " has no high byte";
    case PortKind::Mpsse12:
        return bit < 8 ? std::string() : label + " has ACBUS0-3 only";
    case PortKind::BitBang8:
    case PortKind::BitBang4:
        return label + " has no MPSSE: its bit-bang port is " + std::to_string(port.Count()) + " pins";
    case PortKind::Cbus4:
        return label + "'s CBUS port is 4 pins";
    case PortKind::Mpsse16:
        break;
    }
    return {};
}

// The tests go from the special case to the general one. A name of the 16-pin layout returns at
// the second test, even with an empty reason when the port has the bit.
std::string WhyNotPin(std::string_view name, const PortModel& port)
{
    const std::string upper = Upper(name);
    // SixteenPinBit knows xCBUS0-7 only, so ACBUS8 and ACBUS9 need this test of their own.
    if (BaseChip(port.chip.type) == "FT232H" && port.kind == PortKind::Mpsse16 && (upper == "ACBUS8" || upper == "ACBUS9"))
        return upper + " is no MPSSE pin: only CBUS bit-bang reaches it, which leaves the MPSSE and drops its outputs";
    if (const auto bit = SixteenPinBit(upper, port.chip.interfaceLetter))
        return WhyMissing(*bit, port);
    // The optionals are tested for holding a bit, not for its value, so bit 0 counts as found. On
    // FT232R's data port, "CBUS2" ends up here.
    if (port.kind != PortKind::Cbus4 && ParsePin(name, CbusPortOf(port.chip)) && !ParsePin(name, port))
        return upper + " is a pin of the CBUS bit-bang port, not of this one";
    return {};
}

}  // namespace port

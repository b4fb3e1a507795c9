/*
 * Turns a port model into the words the dialog shows around its pin boxes: group titles and notes,
 * a name for each box and lines of its tooltip. A control id first goes through BitOfPinBox, and
 * the bit it gives, 0 to 15, is what the per-pin functions take. They keep no state and read the
 * model, the drivable mask and the EEPROM report afresh on each call. Where NotDrivableLine or
 * EepromLine gives an empty string, ShowPinToolTips adds no line.
 */
#include "PortLayout.h"

#include "res/Resource.h"

namespace {

bool Ft232h(const port::PortModel& port) { return port::BaseChip(port.chip.type) == "FT232H"; }

// "ADBUS0-7" from the pins of one group, by their first name and count.
std::string Span(const port::PortModel& port, bool high)
{
    const int first = high ? 8 : 0;
    int count = 0;
    for (const port::PortPin& pin : port.pins)
        count += (pin.bit >= first && pin.bit < first + 8) ? 1 : 0;
    if (count == 0)
        return {};
    // The title starts from the pin at the group's lowest bit, so a group with any pins must
    // include bit 0 or bit 8. The end number is the count less one, which fits pins numbered from
    // 0 without gaps: four pins from ACBUS0 give "ACBUS0-3".
    const std::string name = port.Pin(first)->name;
    const std::string stem = name.substr(0, name.size() - 1);
    // "D0-D7" reads as the datasheets write the UART chips' pins; "ADBUS0-7" as the others.
    return name + "-" + (stem.size() == 1 ? stem : "") + std::to_string(count - 1);
}

}  // namespace

// The Data and Dir boxes of one pin give the same bit, so callers need IsDirBox to tell them
// apart. Each row relies on eight consecutive ids: IDC_GPIOH_DIR0 + 3 gives 11.
int BitOfPinBox(int id)
{
    if (id >= IDC_GPIOL_DATA0 && id < IDC_GPIOL_DATA0 + 8)
        return id - IDC_GPIOL_DATA0;
    if (id >= IDC_GPIOL_DIR0 && id < IDC_GPIOL_DIR0 + 8)
        return id - IDC_GPIOL_DIR0;
    if (id >= IDC_GPIOH_DATA0 && id < IDC_GPIOH_DATA0 + 8)
        return 8 + id - IDC_GPIOH_DATA0;
    if (id >= IDC_GPIOH_DIR0 && id < IDC_GPIOH_DIR0 + 8)
        return 8 + id - IDC_GPIOH_DIR0;
    return -1;
}

bool IsDirBox(int id)
{
    return (id >= IDC_GPIOL_DIR0 && id < IDC_GPIOL_DIR0 + 8) || (id >= IDC_GPIOH_DIR0 && id < IDC_GPIOH_DIR0 + 8);
}

std::string GroupTitle(const port::PortModel& port, bool high)
{
    if (port.kind == port::PortKind::Cbus4) {
        if (high)
            return "no pins";
        if (!Ft232h(port))
            return "CBUS0-3";
        std::string names = "ACBUS";
        // Listed one by one because these numbers have a gap. substr(5) cuts off "ACBUS", and the
        // comma is left out for bit 0 alone, so that pin has to come first in port.pins.
        for (const port::PortPin& pin : port.pins)
            names += (pin.bit == 0 ? "" : ",") + pin.name.substr(5);
        return names;  // "ACBUS5,6,8,9"
    }
    const std::string span = Span(port, high);
    if (!span.empty())
        return span;
    return port.kind == port::PortKind::Mpsse8 ? "no high byte" : "no pins";
}

std::string GroupNote(const port::PortModel& port, bool high)
{
    const std::string label = port.Label();
    std::string note;
    switch (port.kind) {
    case port::PortKind::Mpsse16:
    case port::PortKind::Mpsse12:
    case port::PortKind::Mpsse8:
        note = label + ": MPSSE, " + std::to_string(port.Count()) + " pins";
        break;
    case port::PortKind::BitBang8:
    case port::PortKind::BitBang4:
        note = label + ": bit-bang, " + std::to_string(port.Count()) + " pins (" + port::PinList(port) + ")";
        break;
    case port::PortKind::Cbus4:
        note = label + ": CBUS bit-bang, 4 pins; only those the EEPROM sets up as I/O can be outputs";
        if (Ft232h(port))
            note += ". In CBUS mode the MPSSE is off: ADBUS and ACBUS0-7 drop their outputs";
        break;
    case port::PortKind::None:
        note = label + " has no GPIO port";
        break;
    }
    if (high && port.kind == port::PortKind::Mpsse16 && Ft232h(port))
        note += "\nACBUS8 and ACBUS9 are no MPSSE pins: only CBUS bit-bang (--cbus) reaches them, "
                "which leaves the MPSSE and drops its outputs";
    // Bit 8 stands for the whole high group: when the port lacks it, the reason goes below the
    // port's own line.
    if (!high || port.Has(8))
        return note;
    return note + "\n" + port::WhyMissing(8, port);
}

std::string PinBoxName(const port::PortModel& port, int bit)
{
    const port::PortPin* pin = port.Pin(bit);
    return pin != nullptr ? pin->name : port::GroupPinName(bit);
}

std::string PortLine(const port::PortModel& port, int bit)
{
    const port::PortPin* pin = port.Pin(bit);
    // Returning here for a missing pin is what lets the bit-bang case below read pin->signal.
    if (pin == nullptr)
        return port::WhyMissing(bit, port);
    const std::string pins = " (" + std::to_string(port.Count()) + " pins)";
    const std::string label = port.Label();
    switch (port.kind) {
    case port::PortKind::Mpsse16:
    case port::PortKind::Mpsse12:
    case port::PortKind::Mpsse8:
        return port::GroupPinName(bit) + " of " + label + "'s MPSSE" + pins;
    case port::PortKind::BitBang8:
    case port::PortKind::BitBang4:
        return (pin->signal.empty() ? "" : pin->signal + ": ") + "bit-bang port of " + label + pins;
    case port::PortKind::Cbus4:
        if (Ft232h(port))
            return "CBUS" + std::to_string(bit) + " of " + label + "'s CBUS bit-bang port" + pins + "; the MPSSE is off";
        return "CBUS bit-bang port of " + label + pins;
    case port::PortKind::None:
        break;
    }
    return {};
}

std::string NotDrivableLine(const port::PortModel& port, int bit, std::uint16_t drivable, const port::EepromReport* eeprom)
{
    if (!port.Has(bit) || ((drivable >> bit) & 1u) != 0)
        return {};
    const std::string name = port.Pin(bit)->name;
    // The null test has to stay first, as everything after it reads eeprom->state. An unread
    // EEPROM and an absent one share this sentence and differ only in the bracketed reason.
    if (eeprom == nullptr || eeprom->state == port::EepromState::Absent)
        return name + " kept an input: only the EEPROM sets up I/O pins (" +
               (eeprom == nullptr ? std::string("EEPROM not read") : eeprom->summary) + ")";
    if (eeprom->state != port::EepromState::Valid)
        return name + " is no I/O pin while the EEPROM does not set it up as one: kept an input";
    return name + " is not set up as I/O in the EEPROM: kept an input";
}

std::string EepromLine(const port::PortModel& port, int bit, const port::EepromReport& eeprom)
{
    // The name must match the report's spelling exactly, and the first matching entry wins.
    const std::string name = port::ChipPinName(bit, port);
    for (const port::PinFunctionLine& line : eeprom.pins)
        if (line.pin == name)
            return "EEPROM: " + line.function;
    return {};
}

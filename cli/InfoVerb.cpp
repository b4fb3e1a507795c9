/*
 * Describes what the chosen device's port can do, group by group and then pin by pin, as text
 * lines with a JSON object beside them. Info is the entry point: it reads the EEPROM first when
 * asked, prints the port, its two groups and its pins, and shows the EEPROM finding last. Board
 * data, when there is some for a pin, is added to that pin's line and object. The plain listing
 * works from the port model alone; only the EEPROM read opens the device.
 */
#include "EepromFinding.h"
#include "HeldLink.h"
#include "Verbs.h"

#include <cstdio>
#include <optional>

namespace cli {

namespace {

// Builds one group's text from the pin count and the port kind. Bits 0 to 7 form the low group and
// bits from 8 up the high one, so on a port with bits 0 to 11 the high group counts 4.
std::string GroupAbility(bool highGroup, const PortModel& port)
{
    int count = 0;
    for (const port::PortPin& pin : port.pins)
        count += (pin.bit >= 8) == highGroup ? 1 : 0;
    // An empty group ends here, with the reason asked for its first bit, so the notes below are
    // only added to a group that has pins.
    if (count == 0)
        return "none: " + port::WhyMissing(highGroup ? 8 : 0, port);
    std::string how = std::to_string(count) + " pins, each an input or an output";
    // At most one note of this chain is added. The order of the tests matters little, since each
    // names a different port kind, but the texts rely on the group having pins.
    if (port.kind == port::PortKind::BitBang8 || port.kind == port::PortKind::BitBang4)
        how += " (bit-bang, no MPSSE)";
    else if (port.kind == port::PortKind::Cbus4)
        how += " (CBUS bit-bang: only the pins the EEPROM sets up as I/O drive)";
    else if (port.kind == port::PortKind::Mpsse12 && highGroup)
        how += "; 4-7 are not brought out";
    else if (port.kind == port::PortKind::Mpsse16 && highGroup && port::BaseChip(port.chip.type) == "FT232H")
        how += "; ACBUS8 and ACBUS9 are no MPSSE pins: only CBUS bit-bang (--cbus) reaches them, which leaves the MPSSE "
               "and drops its outputs";
    // Stands apart from the chain above because that chain has already taken its CBUS branch: an
    // FT232H on its CBUS port gets both notes.
    if (port.kind == port::PortKind::Cbus4 && port::BaseChip(port.chip.type) == "FT232H")
        how += "; it leaves the MPSSE, so ACBUS0-7 drop their outputs";
    return how;
}

// The device opened for one read of its EEPROM and closed again; its pins are not set up, so
// they stay as they were. CFtException when it cannot be opened or read.
EepromFinding ReadEepromOnce(CSession& session)
{
    const ListedDevice& d = session.Device();
    // Asked before the open, as a holder keeps its channel to the device open for the whole
    // session. The caller gets the held status and the holder's pid instead of a driver error.
    if (const auto held = CHeldLink::IfHeld(d.serial))
        throw CliExit{kExitHeld, PrintableText(d.serial) + " is held by pinvane-cli hold (pid " +
                                     std::to_string(held->HolderPid()) + "): release it to read its EEPROM"};
    CFtDevice device;
    device.OpenEx(d.open.Argument(), d.open.flags);
    EepromFinding finding = ReadEepromOf(device, session.Port());
    device.Close();
    return finding;
}

// Prints a finding twice over: the summary, pins, settings and raw bytes as indented lines, then
// the same facts as a single object. The object carries all its keys even when the lists are
// empty.
void ShowEeprom(CSession& session, const EepromFinding& finding)
{
    const port::EepromReport& report = finding.report;
    // The summary ends in a colon only when at least one indented line will follow it.
    const bool more = !report.pins.empty() || !report.settings.empty() || !report.raw.empty();
    session.out.Line(report.summary + (more ? ":" : ""));
    for (const port::PinFunctionLine& line : report.pins)
        session.out.Line("\t" + line.pin + ": " + line.function);
    for (const std::string& setting : report.settings)
        session.out.Line("\t" + setting);
    for (const std::string& line : HexLines(report.raw))
        session.out.Line("\t" + line);

    nlohmann::json functions = nlohmann::json::array();
    for (const port::PinFunctionLine& line : report.pins)
        functions.push_back({{"pin", line.pin}, {"function", line.function}});
    std::string raw;
    for (const std::uint8_t byte : report.raw) {
        // Two hex digits and the closing null fill the three characters. Bytes are joined without
        // separators, so 0x0a then 0xff gives "0aff", and byte n starts at character 2n.
        char text[3];
        std::snprintf(text, sizeof text, "%02x", byte);
        raw += text;
    }
    nlohmann::json io = nlohmann::json::array();
    // The names come from the chip's CBUS port, not from the session's port, which may be of
    // another kind. Bit n of cbusIo stands for the pin whose bit is n: a mask of 0x5 lists the
    // pins at bits 0 and 2.
    const PortModel cbus = port::CbusPortOf(session.Port().chip);
    for (const port::PortPin& pin : cbus.pins)
        if (((report.cbusIo >> pin.bit) & 1u) != 0)
            io.push_back(pin.name);
    session.out.Object({{"eeprom", finding.state},
                        {"summary", report.summary},
                        {"functions", functions},
                        {"settings", report.settings},
                        {"raw", raw},
                        {"cbus_io", io}});
}

}  // namespace

// Names and abilities only: the device is chosen but not opened, so its pins are left alone.
// With --eeprom it is opened for the read alone, before anything is printed.
int Info(CSession& session)
{
    // Stays empty without --eeprom. Reading this early means that a held device or a failed read
    // throws before a half-finished report is out.
    std::optional<EepromFinding> eeprom;
    if (session.options.Has("eeprom"))
        eeprom = ReadEepromOnce(session);
    const ListedDevice& d = session.Device();
    const CPinNamer& names = session.Names();
    const PortModel& port = session.Port();
    session.out.Line("\"" + PrintableText(d.description) + "\" " + d.chip.type + " - " + port::KindName(port.kind) + " port, " +
                     std::to_string(port.Count()) + " pins:");
    session.out.Object({{"port", port::KindName(port.kind)}, {"label", port.Label()}, {"pins", port.Count()}});
    for (const bool high : {false, true}) {
        const std::string group = high ? "GPIOH" : "GPIOL";
        // Null when the port lacks this group; the chip's group name is then empty and the text
        // line shows no range.
        const port::PortPin* first = port.Pin(high ? 8 : 0);
        // Drops the last character, the pin's digit: "ACBUS0" becomes "ACBUS".
        const std::string chipGroup = first != nullptr ? first->name.substr(0, first->name.size() - 1) : "";
        const std::string ability = GroupAbility(high, port);
        // The last index is worked out from the pin count, which takes bits to run from 0 without
        // gaps. With 16 pins both groups end at 7; with 12 the high group ends at 12 - 9 = 3; with
        // 4 the low group ends at 3. A CBUS port shows no range.
        session.out.Line(
            "\t" + group +
            (first != nullptr && port.kind != port::PortKind::Cbus4
                 ? " (" + chipGroup + "0-" + std::to_string(high ? port.Count() - 9 : std::min(port.Count(), 8) - 1) + ")"
                 : "") +
            ": " + ability);
        session.out.Object({{"group", group}, {"chip_group", chipGroup}, {"ability", ability}});
    }
    for (const port::PortPin& pin : port.pins) {
        // snprintf cuts a longer text at 95 characters instead of overrunning. The temporary
        // strings behind the c_str() calls live until the end of that statement.
        char line[96];
        std::snprintf(line, sizeof line, "\tpin %2d:\t%s\t%s\t%s", pin.bit, PinName(pin.bit).c_str(), pin.name.c_str(),
                      pin.signal.empty() ? "input/output" : ("input/output\t" + pin.signal).c_str());
        nlohmann::json object = {{"pin", pin.bit},
                                 {"name", PinName(pin.bit)},
                                 {"chip_name", pin.name},
                                 {"group", pin.bit < 8 ? "GPIOL" : "GPIOH"},
                                 {"usable", true}};
        if (!pin.signal.empty())
            object["signal"] = pin.signal;
        // Board text is appended to a string, so net names are not bound by the buffer's size.
        std::string text = line;
        // Null without a board, or when PinAt yields no entry for this bit. The object then lacks
        // the board keys altogether, while an entry with unset properties has them as null.
        if (const board::PinEntry* entry = names.Board() != nullptr ? names.Board()->PinAt(pin.bit) : nullptr) {
            text += "\t\"" + PrintableText(entry->net) + "\"";
            object["net"] = entry->net;
            const auto level = [](bool high) { return high ? "high" : "low"; };
            std::string use;
            // Puts one space between words, giving for example "active-low output safe=high".
            const auto add = [&](const std::string& word) { use += (use.empty() ? "" : " ") + word; };
            if (entry->activeLow)
                add("active-low");
            if (entry->direction != board::Direction::Any)
                add(entry->direction == board::Direction::Out ? "output" : "input");
            // Tests whether a level is given, not whether it is high: a given low level still
            // prints "safe=low". The pull and the tie below work the same way.
            if (entry->safeHigh)
                add(std::string("safe=") + level(*entry->safeHigh));
            if (entry->pullHigh)
                add(std::string("pull-") + (*entry->pullHigh ? "up" : "down"));
            if (entry->tieHigh)
                add(std::string("tied-") + level(*entry->tieHigh));
            if (entry->leaveAlone)
                add("leave-alone");
            if (!use.empty())
                text += "\t" + use;
            object["active_low"] = entry->activeLow;
            // The explicit json values give the branches one type; the empty one becomes null,
            // meaning that the board sets no direction.
            object["direction"] = entry->direction == board::Direction::Any   ? nlohmann::json()
                                  : entry->direction == board::Direction::Out ? nlohmann::json("out")
                                                                              : nlohmann::json("in");
            object["safe"] = entry->safeHigh ? nlohmann::json(level(*entry->safeHigh)) : nlohmann::json();
            object["pull"] = entry->pullHigh ? nlohmann::json(*entry->pullHigh ? "up" : "down") : nlohmann::json();
            object["tie"] = entry->tieHigh ? nlohmann::json(level(*entry->tieHigh)) : nlohmann::json();
            object["leave_alone"] = entry->leaveAlone;
        }
        session.out.Line(text);
        session.out.Object(object);
    }
    if (eeprom)
        ShowEeprom(session, *eeprom);
    return kExitDone;
}

}  // namespace cli

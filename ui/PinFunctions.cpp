/*
 * Joins the row text, the port model and an EEPROM report into one string, section by section,
 * leaving out the pins, settings or bytes section together with its heading when its vector is
 * empty. Nothing here touches the device: the report must have been read beforehand, and a null
 * port or report gives the closed text.
 */
#include "PinFunctions.h"

#include <cstdio>

const char* const kPinFunctionsClosedText =
    "No device is open. Open one and choose Pin functions again: its EEPROM is read then.\n"
    "Pinvane only reads the EEPROM; it never writes it.\n";

namespace {

const char* ModeName(port::PortKind kind)
{
    switch (kind) {
    case port::PortKind::Mpsse16:
    case port::PortKind::Mpsse12:
    case port::PortKind::Mpsse8:
        return "MPSSE";
    case port::PortKind::BitBang8:
    case port::PortKind::BitBang4:
        return "bit-bang";
    case port::PortKind::Cbus4:
        return "CBUS bit-bang";
    case port::PortKind::None:
        break;
    }
    return "no GPIO";
}

// Sixteen bytes a row, headed by the offset in hex: byte 17 is the second cell of row "10:". The
// line break precedes each row but the first, so the one added at the end closes the last row.
std::string Bytes(const std::vector<std::uint8_t>& raw)
{
    std::string text;
    // Fits a 64-bit offset: two spaces, sixteen digits, colon and terminator take 20.
    char cell[24];
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "  %02zX:", i);
            text += (i == 0 ? "" : "\n") + std::string(cell);
        }
        std::snprintf(cell, sizeof cell, " %02X", raw[i]);
        text += cell;
    }
    return text + "\n";
}

}  // namespace

std::string PinFunctionsText(const std::string& device, const port::PortModel* port, const port::EepromReport* eeprom)
{
    if (port == nullptr || eeprom == nullptr)
        return kPinFunctionsClosedText;
    std::string text =
        device + " (" + port->Label() + ")\nMode in use: " + ModeName(port->kind) + "; pins " + port::PinList(*port) + "\n";
    text += eeprom->summary + ".\n";
    // The report ReadPortEeprom builds for an unprogrammed EEPROM sets only state and summary, so
    // it shows none of these sections.
    if (!eeprom->pins.empty()) {
        text += "\nPin functions in " + std::string(ModeName(port->kind)) + " mode:\n";
        for (const port::PinFunctionLine& line : eeprom->pins)
            text += "  " + line.pin + ": " + line.function + "\n";
    }
    if (port::BaseChip(port->chip.type) == "FT232H" && port::IsMpsse(port->kind))
        text += "\nACBUS8 and ACBUS9 are no MPSSE pins: only the CBUS port reaches them (pinvane --cbus), "
                "which leaves the MPSSE and drops its outputs.\n";
    if (!eeprom->settings.empty()) {
        text += "\nSettings:\n";
        for (const std::string& setting : eeprom->settings)
            text += "  " + setting + "\n";
    }
    if (!eeprom->raw.empty())
        text += "\nBytes as read (" + std::to_string(eeprom->raw.size()) + "):\n" + Bytes(eeprom->raw);
    text += "\nRead only: Pinvane never writes the EEPROM.\n";
    return text;
}

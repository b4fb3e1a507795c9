/*
 * Reads a chip's EEPROM once and sums the outcome up as a state word, then explains from it why a
 * CBUS pin will not drive. ReadEepromOf sets the word from the driver's status or the decoded
 * report, and TryReadEepromOf turns a raised failure into one more state. WhyNotDriven compares
 * these same words, so a state added or respelled on one side has to change on the other.
 */
#include "EepromFinding.h"

#include "driver/FtException.h"

#include <cstdio>
#include <memory>

namespace cli {

namespace {

std::string StateOf(const port::EepromReport& report)
{
    switch (report.state) {
    case port::EepromState::Valid:
        return "valid";
    case port::EepromState::Blank:
        return "blank";
    case port::EepromState::BadChecksum:
        return "bad_checksum";
    case port::EepromState::Absent:
        break;
    }
    return "short";
}

// Bit n of io stands for the pin whose bit is n: 0x05 gives the names of bits 0 and 2, joined by a
// comma. The mask has eight bits, so higher pins are passed over.
std::string IoPins(const port::PortModel& port, std::uint8_t io)
{
    std::string names;
    for (const port::PortPin& pin : port.pins)
        if (pin.bit < 8 && ((io >> pin.bit) & 1u) != 0)
            names += (names.empty() ? "" : ", ") + pin.name;
    return names;
}

}  // namespace

EepromFinding ReadEepromOf(CFtDevice& device, const port::PortModel& port)
{
    std::vector<std::uint8_t> image;
    const FT_STATUS status = device.ReadEeprom(image);
    EepromFinding finding;
    // These two statuses are findings, not failures: they come back as a return value, and the
    // image is not decoded.
    if (status == FT_EEPROM_NOT_PRESENT) {
        finding.state = "none";
        finding.report.summary = "no EEPROM (the driver says FT_EEPROM_NOT_PRESENT): the chip runs on its defaults";
        return finding;
    }
    if (status == FT_EEPROM_NOT_PROGRAMMED) {
        finding.state = "not_programmed";
        finding.report.summary =
            "EEPROM not programmed (the driver says FT_EEPROM_NOT_PROGRAMMED): the chip runs on its defaults";
        return finding;
    }
    finding.report = port::DecodeEeprom(port, std::move(image));
    finding.state = StateOf(finding.report);
    return finding;
}

EepromFinding TryReadEepromOf(CFtDevice& device, const port::PortModel& port)
{
    try {
        return ReadEepromOf(device, port);
    } catch (CFtException* raised) {
        // The port works without it: the failure is kept as the reason it drives nothing.
        const std::unique_ptr<CFtException> failure(raised);
        EepromFinding finding;
        finding.state = "not_read";
        // The text is copied into the finding because the exception is deleted when this block is
        // left.
        finding.unread = failure->GetErrorText();
        finding.report.summary = "EEPROM not read: " + finding.unread;
        return finding;
    }
}

std::string WhyNotDriven(int bit, const port::PortModel& port, const EepromFinding& finding)
{
    // The range is checked before the shift, so a negative bit never reaches it. With cbusIo 0x05,
    // bits 0 and 2 return empty here and bit 1 goes on to a reason.
    if (port.kind != port::PortKind::Cbus4 || bit < 0 || bit >= 4 || ((finding.report.cbusIo >> bit) & 1u) != 0)
        return "";
    const port::PortPin* pin = port.Pin(bit);
    const std::string name = pin != nullptr ? pin->name : "CBUS" + std::to_string(bit);
    const std::string head = name + " cannot be driven: only the pins the EEPROM sets up as I/O drive in CBUS bit-bang, and ";
    const std::string defaults = ": the chip runs on its defaults, which set up no pin as I/O";
    if (finding.state == "not_read")
        return head + "the EEPROM could not be read (" + finding.unread + ")";
    if (finding.state == "blank")
        return head + "the EEPROM is blank" + defaults;
    if (finding.state == "bad_checksum")
        return head + "the EEPROM's checksum is bad" + defaults;
    if (finding.state == "none")
        return head + "the chip has no EEPROM" + defaults;
    if (finding.state == "not_programmed")
        return head + "the EEPROM is not programmed" + defaults;
    // Past this test the state is "valid", so the decoded pin functions can be quoted.
    if (finding.state != "valid")
        return head + "the EEPROM read is too short to tell (" + std::to_string(finding.report.raw.size()) + " bytes)";
    // Stays as it is when no decoded line carries the pin's name.
    std::string function = "not I/O";
    for (const port::PinFunctionLine& line : finding.report.pins)
        if (line.pin == name)
            function = line.function;
    const std::string io = IoPins(port, finding.report.cbusIo);
    return head + "its function there is " + function + " (" + (io.empty() ? "no pin is I/O" : "I/O: " + io) + ")";
}

std::vector<std::string> HexLines(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        // Serves the offset first and then each byte; even a 16-digit offset takes 20 characters
        // with its terminator.
        char text[24];
        std::snprintf(text, sizeof text, "0x%02zX:", at);
        std::string line = text;
        // The last line may be short: 17 bytes give a full line at 0x00 and one byte at 0x10.
        for (std::size_t i = at; i < bytes.size() && i < at + 16; ++i) {
            std::snprintf(text, sizeof text, " %02X", bytes[i]);
            line += text;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace cli

/*
 * Turns the raw bytes of a chip's EEPROM into a report of pin functions and settings in words, and
 * computes the checksum that decides whether the bytes count. DecodeEeprom trims the image, then
 * tests length, blankness and checksum in that order, returning at the first test that fails. An
 * image that passes goes to one decoder chosen by base chip. The decoders append to the same
 * report and read fixed offsets with no bounds check of their own, so they must run after the
 * length test. SealEeprom uses the same checksum the other way round, to make an image that
 * decodes as valid.
 */
#include "Eeprom.h"

#include <algorithm>
#include <cstdio>

namespace port {

namespace {

// `digits` is a minimum width, padded with zeros: Hex(5, 2) gives "0x05". The buffer holds seven
// digits and the terminator, and snprintf cuts off what is longer.
std::string Hex(unsigned value, int digits)
{
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return std::string("0x") + text;
}

// Words are stored low byte first: bytes 0x34 0x12 read as 0x1234. The caller must keep 2 * word +
// 1 inside the image.
std::uint16_t Word(const std::vector<std::uint8_t>& image, std::size_t word)
{
    return static_cast<std::uint16_t>(image[2 * word] | (image[2 * word + 1] << 8));
}

// What a CBUS-style function means for the pin, in a few words.
std::string Meaning(const std::string& name)
{
    // The tests run from exact names and families down to a catch-all, so names such as PWREN#,
    // SLEEP# and TXDEN get the last line's text. A name added to a table below needs a test here
    // if that text does not fit it.
    if (name == "IOMODE")
        return "I/O mode: a GPIO in CBUS bit-bang";
    if (name.starts_with("CLK"))
        return "a clock output, not a GPIO";
    // Searched for anywhere in the name, since LED stands in the middle: "TXRXLED#", "TX&RXLED#".
    if (name.find("LED") != std::string::npos)
        return "an LED output, not a GPIO";
    if (name == "DRIVE_0" || name == "DRIVE_1")
        return std::string("held ") + (name == "DRIVE_0" ? "low" : "high") + ", not a GPIO";
    if (name == "TRISTATE")
        return "not driven, not a GPIO";
    if (name == "BB_WR#" || name == "BB_RD#")
        return "a bit-bang strobe output, not a GPIO";
    if (name == "VBUS_SENSE" || name == "TIMESTAMP" || name == "KEEP_AWAKE")
        return "a function of the chip, not a GPIO";
    return "an output of the chip, not a GPIO";
}

// A value past the table's end gives text instead of a read out of bounds: 0x0D with the 13 names
// of kFt232hCbus becomes "reserved 0x0D".
std::string Function(const char* const* names, std::size_t count, unsigned value)
{
    return value < count ? names[value] : "reserved " + Hex(value, 2);
}

// The position in each of these tables is the value stored in the EEPROM, so the order must not
// change. IOMODE sits at 8 here and in kFtxCbus but at 10 in kFt232rCbus, and the decoders compare
// with those numbers directly.
constexpr const char* kFt232hCbus[] = {"TRISTATE", "TXLED#", "RXLED#", "TXRXLED#", "PWREN#", "SLEEP#", "DRIVE_0",
                                       "DRIVE_1",  "IOMODE", "TXDEN",  "CLK30",    "CLK15",  "CLK7.5"};
constexpr const char* kFt232rCbus[] = {"TXDEN", "PWREN#", "RXLED#", "TXLED#", "TX&RXLED#", "SLEEP#", "CLK48",
                                       "CLK24", "CLK12",  "CLK6",   "IOMODE", "BB_WR#",    "BB_RD#"};
// With 22 names this table goes past what a nibble can hold, which is why Ftx reads a whole byte
// for each pin.
constexpr const char* kFtxCbus[] = {"TRISTATE", "TXLED#",     "RXLED#",      "TXRXLED#",  "PWREN#",   "SLEEP#",
                                    "DRIVE_0",  "DRIVE_1",    "IOMODE",      "TXDEN",     "CLK24",    "CLK12",
                                    "CLK6",     "BAT_DETECT", "BAT_DETECT#", "I2C_TXE#",  "I2C_RXF#", "VBUS_SENSE",
                                    "BB_WR#",   "BB_RD#",     "TIMESTAMP",   "KEEP_AWAKE"};

// libftdi's channel type values (its CHANNEL_IS_* definitions).
std::string ChannelMode(unsigned value)
{
    switch (value) {
    case 0x0:
        return "UART";
    case 0x1:
        return "245 FIFO";
    case 0x2:
        return "fast opto-isolated serial";
    case 0x4:
        return "CPU FIFO";
    case 0x8:
        return "FT1248";
    default:
        return "reserved";
    }
}

// A drive nibble as libftdi decodes it: bits 0-1 the current, bit 2 slow slew, bit 3 Schmitt.
std::string Drive(unsigned nibble)
{
    static const char* const kMilliamps[] = {"4", "8", "12", "16"};
    return std::string(kMilliamps[nibble & 3u]) + " mA, " + ((nibble & 4u) ? "slow" : "fast") + " slew, Schmitt " +
           ((nibble & 8u) ? "on" : "off");
}

// Two pins share a byte from 0x18 on, the even pin in the low nibble. ACBUS5 is 0x18 + 5 / 2 =
// 0x1A, high nibble; the last pin, ACBUS9, is the high nibble of 0x1C.
void Ft232h(const PortModel& port, const std::vector<std::uint8_t>& b, EepromReport& report)
{
    const bool mpsse = IsMpsse(port.kind);
    const bool powerSave = (b[0x01] & 0x80u) != 0;
    for (int pin = 0; pin < 10; ++pin) {
        const unsigned value = (b[0x18 + pin / 2] >> (pin % 2 == 0 ? 0 : 4)) & 0x0Fu;
        const std::string name = Function(kFt232hCbus, std::size(kFt232hCbus), value);
        const std::string pinName = "ACBUS" + std::to_string(pin);
        std::string text;
        if (mpsse && pin < 8)
            text = "GPIOH" + std::to_string(pin) + " in MPSSE (outside it: " + name + ")";
        else
            text = name + " - " + Meaning(name);
        // Power save takes the pin over whatever its nibble says, so this replaces the text made
        // above and has to come after it.
        if (pin == 7 && powerSave)
            text = mpsse ? "GPIOH7 in MPSSE; power-save input (outside MPSSE)" : "power-save input (PWRSAV#)";
        if (pin >= 8 && mpsse)
            text += "; not an MPSSE pin: only CBUS bit-bang reaches it";
        report.pins.push_back({pinName, text});
        // Maps ACBUS5, 6, 8 and 9 to CBUS port bits 0-3. It must agree with the pin order in
        // CbusPortOf, or cbusIo would name the wrong pins.
        const int cbusBit = pin == 5 ? 0 : pin == 6 ? 1 : pin == 8 ? 2 : pin == 9 ? 3 : -1;
        // Value 8 is IOMODE. The bit is set whatever mode the port is in, as it describes the CBUS
        // port: with only ACBUS6 and ACBUS9 as I/O, cbusIo is 0x02 | 0x08 = 0x0A.
        if (cbusBit >= 0 && value == 8)
            report.cbusIo = static_cast<std::uint8_t>(report.cbusIo | (1u << cbusBit));
    }
    // Four bits are taken here, where the two-channel chips use three: FT1248 is value 8 and would
    // be lost with a narrower mask.
    report.settings.push_back("channel mode: " + ChannelMode(b[0x00] & 0x0Fu) +
                              " (byte 0x00 bits 0-3: " + Hex(b[0x00] & 0x0Fu, 1) + ")");
    // Which group each drive byte sets: libftdi calls the first ACBUS and the second ADBUS,
    // another source the other way round; both readings with the bytes.
    report.settings.push_back("drive, raw 0x0C=" + Hex(b[0x0C], 2) + " 0x0D=" + Hex(b[0x0D], 2) + "; libftdi: ACBUS " +
                              Drive(b[0x0C] & 0x0Fu) + ", ADBUS " + Drive(b[0x0D] & 0x0Fu) +
                              " (the sources disagree which byte sets which group)");
}

// Reports only the channel the port stands for, picked by the interface letter counted from 0 for
// 'A'. It is also where DecodeEeprom sends the chips without a decoder of their own; a base chip
// that matches none of the tests below adds nothing.
void TwoOrFourChannels(const PortModel& port, const std::vector<std::uint8_t>& b, EepromReport& report)
{
    const std::string base = BaseChip(port.chip.type);
    const int letter = port.chip.interfaceLetter - 'A';
    if (base == "FT2232H" || base == "FT2232D") {
        // Channel A's mode is in byte 0x00 and channel B's in byte 0x01. Bit 7 is masked off
        // because in byte 0x01 it is the power-save flag tested below.
        const unsigned type = b[letter == 0 ? 0x00 : 0x01] & 0x07u;
        report.settings.push_back("channel " + std::string(1, port.chip.interfaceLetter) + " mode: " + ChannelMode(type) +
                                  " (byte " + Hex(letter == 0 ? 0x00 : 0x01, 2) + " bits 0-2: " + Hex(type, 1) + ")");
        if (base == "FT2232H" && letter == 1 && (b[0x01] & 0x80u) != 0)
            report.pins.push_back({"BCBUS7", IsMpsse(port.kind) ? "GPIOH7 in MPSSE; power-save input (outside MPSSE)"
                                                                : "power-save input (PWRSAV#)"});
    }
    if (base == "FT4232H") {
        // One bit per channel in the high nibble of byte 0x0B: A is bit 4, D is bit 7.
        const bool rs485 = ((b[0x0B] >> (4 + letter)) & 1u) != 0;
        report.pins.push_back({std::string(1, port.chip.interfaceLetter) + "DBUS7",
                               std::string(rs485 ? "TXDEN" : "RI#") + " in UART mode (byte 0x0B); a GPIO in the other modes"});
    }
    if (base == "FT2232H" || base == "FT4232H") {
        const std::uint8_t byte = b[0x0C + letter / 2];
        const unsigned low = (letter % 2 == 0 ? byte : byte >> 4) & 0x0Fu;
        const std::string group =
            base == "FT2232H" ? "xDBUS " + Drive(low) + ", xCBUS " + Drive((byte >> 4) & 0x0Fu) : Drive(low);
        report.settings.push_back("drive, raw " + Hex(0x0C + letter / 2, 2) + "=" + Hex(byte, 2) + "; libftdi: " +
                                  (base == "FT2232H" ? group : std::string(1, port.chip.interfaceLetter) + "DBUS " + group));
    }
}

// Function codes are nibbles from byte 0x14 on, the even pin low, so CBUS4 is the low nibble of
// 0x16. IOMODE is 0x0A in this chip's table.
void Ft232r(const std::vector<std::uint8_t>& b, EepromReport& report)
{
    for (int pin = 0; pin < 5; ++pin) {
        const unsigned value = (b[0x14 + pin / 2] >> (pin % 2 == 0 ? 0 : 4)) & 0x0Fu;
        const std::string name = Function(kFt232rCbus, std::size(kFt232rCbus), value);
        std::string text = name + " - " + Meaning(name);
        // CBUS4 can hold the IOMODE code but does not take it, so its text is replaced, and the
        // test on `pin < 4` below keeps it out of cbusIo, which has bits for CBUS0-3.
        if (pin == 4 && value == 0x0A)
            text = "IOMODE, which CBUS4 does not take: not a GPIO";
        report.pins.push_back({"CBUS" + std::to_string(pin), text});
        if (pin < 4 && value == 0x0A)
            report.cbusIo = static_cast<std::uint8_t>(report.cbusIo | (1u << pin));
    }
    report.settings.push_back(std::string("high-current I/O: ") + ((b[0x00] & 0x04u) ? "on" : "off"));
    // Said only when some line is inverted; a zero byte adds no setting.
    if (b[0x0B] != 0)
        report.settings.push_back("UART lines inverted (byte 0x0B=" + Hex(b[0x0B], 2) + "; in UART mode)");
}

// One whole byte per pin, 0x1A for CBUS0 to 0x1D for CBUS3. These are the highest offsets a
// decoder here reads, still within the 0x20 bytes DecodeEeprom asks for.
void Ftx(const std::vector<std::uint8_t>& b, EepromReport& report)
{
    for (int pin = 0; pin < 4; ++pin) {
        const unsigned value = b[0x1A + pin];
        const std::string name = Function(kFtxCbus, std::size(kFtxCbus), value);
        report.pins.push_back({"CBUS" + std::to_string(pin), name + " - " + Meaning(name)});
        if (value == 0x08)
            report.cbusIo = static_cast<std::uint8_t>(report.cbusIo | (1u << pin));
    }
}

}  // namespace

// Starting from 0xAAAA, each word is XORed in and the sum rotated left by one bit, so the order of
// the words counts. A first word of 0 leaves 0xAAAA, which rotates to 0x5555. The loop stops short
// of the last word because the sum itself is stored there.
std::uint16_t EepromChecksum(const std::vector<std::uint8_t>& image, bool ftx)
{
    std::uint16_t sum = 0xAAAA;
    const std::size_t words = image.size() / 2;
    for (std::size_t i = 0; i + 1 < words; ++i) {
        if (ftx && i == 0x12)
            i = 0x40;
        // The jump to word 0x40 can land past the end, so the bound is tested again. A 128-byte
        // image has words 0 to 0x3F, and its sum then covers words 0 to 0x11 only.
        if (i + 1 >= words)
            break;
        sum = static_cast<std::uint16_t>(sum ^ Word(image, i));
        sum = static_cast<std::uint16_t>((sum << 1) | (sum >> 15));
    }
    return sum;
}

// The image must have an even size of at least two bytes. Whatever the last two bytes held is
// overwritten, low byte first as Word reads them, and the sum does not depend on them. Set the
// other fields before calling, as a later change makes the sum stale.
std::vector<std::uint8_t> SealEeprom(std::vector<std::uint8_t> image, bool ftx)
{
    const std::uint16_t sum = EepromChecksum(image, ftx);
    image[image.size() - 2] = static_cast<std::uint8_t>(sum & 0xFF);
    image[image.size() - 1] = static_cast<std::uint8_t>(sum >> 8);
    return image;
}

EepromReport AbsentEeprom(const std::string& why)
{
    // The state stays at its default, Absent, and the pins, settings, raw bytes and cbusIo stay
    // empty.
    EepromReport report;
    report.summary = "EEPROM not read: " + why;
    return report;
}

// The image is taken by value because it is cut down here. Trimming has to precede the checksum,
// since the stored sum is looked for in the last word of what remains. When a test fails, the
// report keeps its raw bytes and summary but has no pins or settings, and cbusIo stays 0.
EepromReport DecodeEeprom(const PortModel& port, std::vector<std::uint8_t> image)
{
    EepromReport report;
    // The FT232R's EEPROM is its first 128 bytes; the words after them (its chip ID among
    // them) are no part of it and no repeat of it, as libftdi takes it too.
    if (BaseChip(port.chip.type) == "FT232R" && image.size() > 128)
        image.resize(128);
    // An EEPROM smaller than what was read shows up twice over.
    while (image.size() >= 256 && image.size() % 4 == 0 &&
           std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2),
                      image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2)))
        image.resize(image.size() / 2);
    // Kept before the tests, so that a short, blank or badly summed image can still be shown. An
    // image of 256 bytes with equal halves is kept as 128; the loop above cuts no further than
    // that.
    report.raw = image;
    // 0x20 bytes cover the fixed offsets the decoders read, and an even size means whole words for
    // the checksum. The state stays Absent for an image refused here.
    if (image.size() < 0x20 || image.size() % 2 != 0) {
        report.summary = "EEPROM too short to decode (" + std::to_string(image.size()) + " bytes)";
        return report;
    }
    // Tested ahead of the checksum, so an erased EEPROM gets its own state whatever its sum would
    // be.
    if (std::all_of(image.begin(), image.end(), [](std::uint8_t b) { return b == 0xFF; })) {
        report.state = EepromState::Blank;
        report.summary = "EEPROM blank (every byte 0xFF): the chip runs on its defaults, and no CBUS pin is I/O";
        return report;
    }
    const std::string base = BaseChip(port.chip.type);
    const bool ftx = base == "FT-X";
    const std::uint16_t computed = EepromChecksum(image, ftx);
    const std::uint16_t stored = Word(image, image.size() / 2 - 1);
    if (computed != stored) {
        report.state = EepromState::BadChecksum;
        report.summary = "EEPROM checksum bad (stored " + Hex(stored, 4) + ", computed " + Hex(computed, 4) +
                         "): the chip takes it as not programmed and runs on its defaults";
        return report;
    }
    report.state = EepromState::Valid;
    report.summary = "EEPROM " + std::to_string(image.size()) + " bytes, checksum good";
    if (base == "FT232H")
        Ft232h(port, image, report);
    else if (base == "FT232R")
        Ft232r(image, report);
    else if (ftx)
        Ftx(image, report);
    else
        TwoOrFourChannels(port, image, report);
    // Added after the chip's own settings, for any image that passed the checksum, also when the
    // decoder above had nothing to say.
    report.settings.push_back(std::string("pull pins low in USB suspend: ") + ((image[0x0A] & 0x04u) ? "on" : "off"));
    return report;
}

}  // namespace port

#pragma once
// What a chip's EEPROM does to its pins, decoded from its bytes (read only: nothing here writes
// an EEPROM). One decoder for every backend, so that the simulated chip, libftdi and the vendor
// library show the same; it keys off the chip table's name, so the HP/HA chips decode as their
// base chips.
#include "PortModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace port {

enum class EepromState : std::uint8_t {
    Absent,       // no EEPROM, or the backend cannot read it
    Blank,        // every byte 0xFF: the chip runs on its defaults
    BadChecksum,  // the bytes do not sum as FTDI's checksum says: the chip ignores them
    Valid,
};

struct PinFunctionLine {
    std::string pin;       // "ACBUS8", "CBUS2", "ACBUS7", "ADBUS", ...
    std::string function;  // "CLK30 - a clock output, not a GPIO"
};

struct EepromReport {
    EepromState state = EepromState::Absent;
    std::string summary;                // one line that says what was found
    std::vector<PinFunctionLine> pins;  // per pin or group, in the mode in use
    std::vector<std::string> settings;  // channel mode, drive, slew, Schmitt, suspend pull-down
    std::vector<std::uint8_t> raw;      // the bytes, as read (a repeated half cut off)
    // The CBUS port's pins (bit i: CBUS pin i) that the EEPROM sets up as I/O; 0 when it sets up
    // none, or says nothing (blank, bad sum, absent).
    std::uint8_t cbusIo = 0;
};

// port: the port in use (its kind says the mode: MPSSE, bit-bang or CBUS).
EepromReport DecodeEeprom(const PortModel& port, std::vector<std::uint8_t> image);
// A report for an EEPROM that could not be read, and why.
EepromReport AbsentEeprom(const std::string& why);

// FTDI's checksum over the image's words but the last (FT-X: words 0x12-0x3F left out).
std::uint16_t EepromChecksum(const std::vector<std::uint8_t>& image, bool ftx);

// The bytes of a valid image of `size` bytes for a chip: fields set by the caller, checksum
// put in the last word. For the simulated chip and the tests.
std::vector<std::uint8_t> SealEeprom(std::vector<std::uint8_t> image, bool ftx);

}  // namespace port

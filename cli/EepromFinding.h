#pragma once
// What reading an open device's EEPROM found, for info --eeprom and for the CBUS port, which
// may drive only the pins the EEPROM sets up as I/O. Read only: nothing here writes an EEPROM.
#include "driver/FtDevice.h"
#include "port/Eeprom.h"

#include <cstdint>
#include <string>

namespace cli {

struct EepromFinding {
    port::EepromReport report;  // decoded; its summary says what was found
    // "valid", "blank", "bad_checksum", "short" (too few bytes to decode), "none" (the driver
    // says the chip has none), "not_programmed" (the driver says so), "not_read" (the read
    // failed: `unread` says why).
    std::string state;
    std::string unread;
};

// One read of the EEPROM (control requests, not the MPSSE's queue), decoded for the port in
// use. Raises CFtException when the read fails or the backend cannot read an EEPROM.
EepromFinding ReadEepromOf(CFtDevice& device, const port::PortModel& port);

// The same, but a failed read is kept as state "not_read" with its text, for a port that works
// without the EEPROM and only drives less.
EepromFinding TryReadEepromOf(CFtDevice& device, const port::PortModel& port);

// Why the CBUS port cannot drive the bit's pin, after the finding; empty when it can.
std::string WhyNotDriven(int bit, const port::PortModel& port, const EepromFinding& finding);

// The bytes as lines of sixteen: "0x00: 00 00 03 04 01 60 ...".
std::vector<std::string> HexLines(const std::vector<std::uint8_t>& bytes);

}  // namespace cli

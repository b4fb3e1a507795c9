#pragma once
// EEPROM images for the simulated chip, by name, as scenario files and tests ask for them:
//   "none"          the chip has no EEPROM (the read says FT_EEPROM_NOT_PRESENT)
//   "blank"         every byte 0xFF, as a chip whose EEPROM was never programmed
//   "typical"       as a board maker leaves it: FT232R and FT-X CBUS0-1 I/O, CBUS2-3 the LEDs;
//                   FT232H ACBUS5, 6 and 9 I/O, ACBUS8 a 30 MHz clock; the channels UART
//   "bad-checksum"  "typical" with its checksum word off, so the chip ignores it
// The sizes are the chips' own: 128 bytes for the FT232R's internal EEPROM, 256 for the others.
#include "port/Chips.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The image of that name for a chip of the chip table (its base chip's layout); nothing for a
// name that is none of the above.
std::optional<std::vector<std::uint8_t>> EepromPreset(std::string_view chip, std::string_view name);

// Which CBUS pins (bit i: CBUS pin i) an interface's EEPROM sets up as I/O, as the chip takes
// it: none without an EEPROM, or with one that is blank or badly summed (the chip's defaults
// have no I/O pin).
std::uint8_t CbusIoOf(const port::ChipInfo& chip, const std::vector<std::uint8_t>& image);

// "\"none\", \"blank\", \"typical\", \"bad-checksum\"", for messages.
std::string EepromPresetNames();

}  // namespace sim

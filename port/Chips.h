#pragma once
// The FTDI chips this program knows: the release number (bcdDevice) each reports, its default
// product id and how many interfaces it has. The release number is what tells the chip: the
// vendor and product ids can be changed in the EEPROM.
#include <cstdint>
#include <span>
#include <string>

namespace port {

struct ChipRow {
    const char* name;         // "FT232H", "FT2232H", ...
    std::uint16_t release;    // bcdDevice
    std::uint16_t productId;  // the default product id (vendor 0x0403)
    int interfaces;
    const char* like;  // the chip whose ports it has: the HP/HA chips are their base chips' silicon
};

std::span<const ChipRow> Chips();

// The product ids the device search asks for beside the ones libftdi finds by itself: every
// HP/HA id from 0x6040 to 0x6048 (0x6046 included, which no release number here claims).
std::span<const std::uint16_t> ExtraProductIds();

// The chip an FTDI device's release number stands for; "" when unknown.
std::string ChipOfRelease(unsigned bcdDevice);

// The chip whose ports a chip has: "FT2232H" for "FT2232HP", the name itself for a base chip.
std::string BaseChip(const std::string& chip);

// What is known of the chip behind one listed device.
struct ChipInfo {
    std::string type;         // "FT232H", "FT2232H", ...; "unknown" when neither the backend nor the description tells
    char interfaceLetter;     // 'A', 'B', ...
    std::string description;  // as listed; tells the FT-X family's members apart
};

// From the backend's chip type when it has one, else from the description's words.
ChipInfo ChipOf(const std::string& backendChip, const std::string& description);

}  // namespace port

#pragma once
// What one interface of an FTDI chip is as a GPIO port: its kind, its pins and their names.
// Every port lays its pins out in the same 16 bits: bit i is pin i of the low group (L0..L7,
// GPIOL0..7), bit 8+i pin i of the high group (H0..H7, GPIOH0..7); a port has the bits its
// chip brings out. This is the one place that names, counts and parses pins.
#include "Chips.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port {

constexpr int kPinBits = 16;

enum class PortKind : std::uint8_t {
    None,      // no GPIO at all (FT232AM)
    Mpsse16,   // FT232H, FT2232H A/B: xDBUS0-7 and xCBUS0-7
    Mpsse12,   // FT2232D A: ADBUS0-7 and ACBUS0-3
    Mpsse8,    // FT4232H A/B: xDBUS0-7, no high byte
    BitBang8,  // FT232R, FT-X, FT2232D B, FT4232H C/D: the eight data pins
    BitBang4,  // FT230X, FT234XD: four data pins
    Cbus4,     // CBUS bit-bang of FT232R, FT-X and FT232H: four pins set up as I/O in the EEPROM
};

// "mpsse16", "mpsse12", "mpsse8", "bitbang8", "bitbang4", "cbus4", "none".
const char* KindName(PortKind kind);
bool IsMpsse(PortKind kind);

struct PortPin {
    int bit;             // 0-15, as above
    std::string name;    // the chip's name: "ADBUS3", "BCBUS0", "D1", "CBUS2", "ACBUS8"
    std::string signal;  // the pin's UART name on FT232R and FT-X ("RXD"); else empty
};

struct PortModel {
    ChipInfo chip;
    PortKind kind = PortKind::None;
    std::vector<PortPin> pins;  // in bit order
    std::uint16_t mask = 0;     // the bits the port has

    bool Has(int bit) const { return bit >= 0 && bit < kPinBits && ((mask >> bit) & 1u) != 0; }
    const PortPin* Pin(int bit) const;
    int Count() const { return static_cast<int>(pins.size()); }
    std::string Label() const;  // "FT4232H A"; "FT232H" for a single-interface chip
};

// The port an interface is by default: MPSSE where the chip has one there, else bit-bang.
PortModel PortOf(const ChipInfo& chip);
// The interface's CBUS bit-bang port; a port of kind None where the chip has none.
PortModel CbusPortOf(const ChipInfo& chip);
bool HasCbusPort(const ChipInfo& chip);
// The sixteen MPSSE pins whatever the chip, as the window lays them out by default.
PortModel Mpsse16PortOf(const ChipInfo& chip);
// Whether the chip's MPSSE reaches the bit on this interface (a chip not known: taken as yes).
bool MpsseReaches(int bit, const ChipInfo& chip);

std::string PinName(int bit);       // "L3", "H0"
std::string GroupPinName(int bit);  // "GPIOL3", "GPIOH0"
// The chip's name of a bit; for a bit the port lacks, the name it would have on a 16-pin port.
std::string ChipPinName(int bit, const PortModel& port);

// A pin of the port by any of its names, case aside: L3, GPIOL3, ADBUS3, D1, RXD, CBUS2; or by
// its bit as a number (3; 11 for H3).
std::optional<int> ParsePin(std::string_view name, const PortModel& port);
// The port's names in short: "L0-L7, H0-H7, ADBUS0-7, ACBUS0-7".
std::string PinList(const PortModel& port);
// Why a name is no pin of the port, when it names one the chip has elsewhere ("FT4232H A has no
// high byte", "ACBUS8 is no MPSSE pin ..."); empty for a name that means nothing here.
std::string WhyNotPin(std::string_view name, const PortModel& port);
// Why the port lacks a bit it would have as a 16-pin port: "FT4232H A has no high byte".
std::string WhyMissing(int bit, const PortModel& port);

}  // namespace port

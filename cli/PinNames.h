#pragma once
// The sixteen pins and their names: bit i is pin i of GPIOL (L0..L7), bit 8+i pin i of GPIOH
// (H0..H7); the chip's own names are ADBUS/ACBUS on interface A, BDBUS/BCBUS on interface B.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

constexpr int kPinCount = 16;

// What is known of the chip behind a listed device.
struct ChipInfo {
    std::string type;      // "FT232H", "FT2232H", ...; "unknown" when neither the backend nor the description tells
    char interfaceLetter;  // 'A', 'B', ...
};

// From the backend's chip type when it has one, else from the description's words.
ChipInfo ChipOf(const std::string& backendChip, const std::string& description);

std::string PinName(int pin);                            // "L3", "H0"
std::string ChipPinName(int pin, const ChipInfo& chip);  // "ADBUS3", "BCBUS0"

// A pin by either name (case does not matter; GPIOL3 as well), or nothing.
std::optional<int> ParsePin(std::string_view name, const ChipInfo& chip);

// Whether the chip brings the pin out, and a few words on what its group can do.
bool PinUsable(int pin, const ChipInfo& chip);
std::string GroupAbility(bool highGroup, const ChipInfo& chip);

}  // namespace cli

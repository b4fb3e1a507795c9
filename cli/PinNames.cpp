/*
 * Works out a device's chip type and interface, and maps between pin numbers and their names.
 * ChipOf builds the ChipInfo by which the later functions choose the chip's own pin names and tell
 * what its pins can do. Pins 0-7 are the low group and 8-15 the high one.
 */
#include "PinNames.h"

#include <algorithm>
#include <cctype>

namespace cli {

namespace {

std::string Upper(std::string_view text)
{
    std::string upper(text);
    // The cast is needed because std::toupper is undefined for negative values, which a char
    // outside ASCII can have.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool Has(const std::string& text, std::string_view word) { return text.find(word) != std::string::npos; }

}  // namespace

ChipInfo ChipOf(const std::string& backendChip, const std::string& description)
{
    ChipInfo chip{backendChip, 'A'};
    const std::string words = Upper(description);
    // A type named by the backend stands; the description is searched only without one.
    if (chip.type.empty()) {
        // The chips' own product strings and our names for them, longest first.
        struct Word {
            const char* word;
            const char* type;
        };
        // The order decides: 'DUAL RS232' is also found within 'DUAL RS232-HS', so it must come
        // later. 'Dual RS232-HS B' gives FT2232H here and the letter B below.
        const Word words_[] = {{"FT4232H", "FT4232H"},       {"FT2232H", "FT2232H"},       {"FT2232D", "FT2232D"},
                               {"FT2232C", "FT2232D"},       {"FT232H", "FT232H"},         {"FT232R", "FT232R"},
                               {"QUAD RS232-HS", "FT4232H"}, {"DUAL RS232-HS", "FT2232H"}, {"SINGLE RS232-HS", "FT232H"},
                               {"DUAL RS232", "FT2232D"}};
        chip.type = "unknown";
        for (const Word& w : words_) {
            if (Has(words, w.word)) {
                chip.type = w.type;
                break;
            }
        }
    }
    // A multi-interface chip is listed as its product string plus " A", " B", ...
    if (words.size() >= 2 && words[words.size() - 2] == ' ' && words.back() >= 'A' && words.back() <= 'D' &&
        (chip.type == "FT2232H" || chip.type == "FT4232H" || chip.type == "FT2232D" || chip.type == "unknown"))
        chip.interfaceLetter = words.back();
    return chip;
}

std::string PinName(int pin) { return (pin < 8 ? "L" : "H") + std::to_string(pin % 8); }

std::string ChipPinName(int pin, const ChipInfo& chip)
{
    // Every letter but B gets the names of A: pin 10 is BCBUS2 on B and ACBUS2 otherwise.
    const char letter = chip.interfaceLetter == 'B' ? 'B' : 'A';
    return std::string(1, letter) + (pin < 8 ? "DBUS" : "CBUS") + std::to_string(pin % 8);
}

std::optional<int> ParsePin(std::string_view name, const ChipInfo& chip)
{
    const std::string upper = Upper(name);
    for (int pin = 0; pin < kPinCount; ++pin) {
        const std::string group = pin < 8 ? "GPIOL" : "GPIOH";
        // Letter case does not matter: 'h3', 'GPIOH3' and, on interface A, 'ACBUS3' all give 11.
        if (upper == PinName(pin) || upper == ChipPinName(pin, chip) || upper == group + std::to_string(pin % 8))
            return pin;
    }
    return std::nullopt;
}

bool PinUsable(int pin, const ChipInfo& chip)
{
    if (chip.type == "FT232R" || ((chip.type == "FT4232H") && chip.interfaceLetter > 'B'))
        return false;
    if (pin < 8)
        return true;
    if (chip.type == "FT4232H")
        return false;
    // Only high pins get this far: 8-11 pass on interface A, 12-15 do not.
    if (chip.type == "FT2232D")
        return pin < 12 && chip.interfaceLetter == 'A';
    return true;
}

std::string GroupAbility(bool highGroup, const ChipInfo& chip)
{
    // Must come first, or an unknown type would fall through to the 8 pins at the end.
    if (chip.type == "unknown")
        return "not known for this chip";
    if (chip.type == "FT232R" || (chip.type == "FT4232H" && chip.interfaceLetter > 'B') ||
        (chip.type == "FT2232D" && chip.interfaceLetter != 'A'))
        return "none: no MPSSE on this interface";
    if (!highGroup)
        return "8 pins, each an input or an output";
    if (chip.type == "FT4232H")
        return "none: no high byte on this chip";
    if (chip.type == "FT2232D")
        return "4 pins (0-3), each an input or an output; 4-7 are not brought out";
    return "8 pins, each an input or an output";
}

}  // namespace cli

/*
 * Identifies a chip from its release number, a backend's type name or the words of its
 * description, and maps derived chips to the base chip they behave like. One constant table
 * answers the lookups by release and by name. ChipOf prefers the backend's name and searches the
 * description only when there is none.
 */
#include "Chips.h"

#include <array>
#include <cctype>
#include <string_view>

namespace port {

namespace {

constexpr std::array<ChipRow, 16> kChips = {{
    {"FT232AM", 0x0200, 0x6001, 1, "FT232AM"},
    {"FT232BM", 0x0400, 0x6001, 1, "FT232BM"},
    {"FT2232D", 0x0500, 0x6010, 2, "FT2232D"},
    {"FT232R", 0x0600, 0x6001, 1, "FT232R"},
    {"FT2232H", 0x0700, 0x6010, 2, "FT2232H"},
    {"FT4232H", 0x0800, 0x6011, 4, "FT4232H"},
    {"FT232H", 0x0900, 0x6014, 1, "FT232H"},
    {"FT-X", 0x1000, 0x6015, 1, "FT-X"},
    {"FT2233HP", 0x2800, 0x6040, 2, "FT2232H"},
    {"FT4233HP", 0x2900, 0x6041, 4, "FT4232H"},
    {"FT2232HP", 0x3000, 0x6042, 2, "FT2232H"},
    {"FT4232HP", 0x3100, 0x6043, 4, "FT4232H"},
    {"FT233HP", 0x3200, 0x6044, 1, "FT232H"},
    {"FT232HP", 0x3300, 0x6045, 1, "FT232H"},
    {"FT2232HA", 0x3500, 0x6047, 2, "FT2232H"},
    {"FT4232HA", 0x3600, 0x6048, 4, "FT4232H"},
}};

// A separate list: a row added to the table above does not extend it.
constexpr std::array<std::uint16_t, 9> kExtraProductIds = {0x6040, 0x6041, 0x6042, 0x6043, 0x6044,
                                                           0x6045, 0x6046, 0x6047, 0x6048};

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid; it is null for a name not listed, which callers must test.
const ChipRow* RowOf(const std::string& chip)
{
    for (const ChipRow& row : kChips)
        if (chip == row.name)
            return &row;
    return nullptr;
}

}  // namespace

std::span<const ChipRow> Chips() { return kChips; }

std::span<const std::uint16_t> ExtraProductIds() { return kExtraProductIds; }

std::string ChipOfRelease(unsigned bcdDevice)
{
    for (const ChipRow& row : kChips)
        if (row.release == bcdDevice)
            return row.name;
    return {};
}

// A name without a row comes back unchanged, so "unknown" stays "unknown".
std::string BaseChip(const std::string& chip)
{
    const ChipRow* row = RowOf(chip);
    return row != nullptr ? row->like : chip;
}

ChipInfo ChipOf(const std::string& backendChip, const std::string& description)
{
    ChipInfo chip{backendChip, 'A', description};
    const std::string words = Upper(description);
    if (chip.type.empty()) {
        // The chips' own product strings and our names for them, longest first.
        struct Word {
            const char* word;
            const char* type;
        };
        // The first match wins, so "DUAL RS232-HS" must stand before "DUAL RS232", which it
        // contains; otherwise an FT2232H would be taken for an FT2232D.
        const Word kWords[] = {{"FT4232H", "FT4232H"},       {"FT2232H", "FT2232H"},       {"FT2232D", "FT2232D"},
                               {"FT2232C", "FT2232D"},       {"FT232H", "FT232H"},         {"FT232R", "FT232R"},
                               {"FT230X", "FT-X"},           {"FT231X", "FT-X"},           {"FT234X", "FT-X"},
                               {"QUAD RS232-HS", "FT4232H"}, {"DUAL RS232-HS", "FT2232H"}, {"SINGLE RS232-HS", "FT232H"},
                               {"DUAL RS232", "FT2232D"}};
        chip.type = "unknown";
        for (const Word& w : kWords) {
            if (words.find(w.word) != std::string::npos) {
                chip.type = w.type;
                break;
            }
        }
    }
    // A multi-interface chip is listed as its product string plus " A", " B", ...
    const ChipRow* row = RowOf(chip.type);
    // The suffix counts unless the chip is known to have one interface: "Dual RS232-HS B" gives
    // 'B', while an FT232H described as "Board C" keeps 'A'. An unknown chip gets the benefit of
    // the doubt.
    if (words.size() >= 2 && words[words.size() - 2] == ' ' && words.back() >= 'A' && words.back() <= 'D' &&
        (row == nullptr || row->interfaces > 1))
        chip.interfaceLetter = words.back();
    return chip;
}

}  // namespace port

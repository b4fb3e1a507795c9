#include "EepromImages.h"

#include "port/Eeprom.h"

namespace sim {

namespace {

constexpr const char* kPresets[] = {"none", "blank", "typical", "bad-checksum"};

std::uint16_t ProductIdOf(const std::string& chip)
{
    for (const port::ChipRow& row : port::Chips())
        if (chip == row.name)
            return row.productId;
    return 0x6001;
}

std::uint16_t ReleaseOf(const std::string& chip)
{
    for (const port::ChipRow& row : port::Chips())
        if (chip == row.name)
            return row.release;
    return 0x0600;
}

void Put16(std::vector<std::uint8_t>& image, std::size_t at, std::uint16_t value)
{
    image[at] = static_cast<std::uint8_t>(value & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::vector<std::uint8_t> Typical(const std::string& chip)
{
    const std::string base = port::BaseChip(chip);
    const bool ftx = base == "FT-X";
    std::vector<std::uint8_t> image(base == "FT232R" ? 128 : 256, 0x00);
    Put16(image, 0x02, 0x0403);
    Put16(image, 0x04, ProductIdOf(chip));
    Put16(image, 0x06, ReleaseOf(chip));
    image[0x08] = 0x80;  // bus powered
    image[0x09] = 45;    // 90 mA, in units of 2 mA
    image[0x0A] = 0x08;  // serial number on
    if (base == "FT232R") {
        // CBUS0 and CBUS1 I/O, CBUS2 TXLED#, CBUS3 RXLED#, CBUS4 SLEEP#.
        image[0x14] = 0xAA;
        image[0x15] = 0x23;
        image[0x16] = 0x05;
    } else if (base == "FT232H") {
        // ACBUS0 TXLED#, ACBUS1 RXLED#, ACBUS2-4 tristate, ACBUS5-6 I/O, ACBUS7 tristate,
        // ACBUS8 CLK30, ACBUS9 I/O; the two drive bytes differ, so which group is which shows.
        image[0x0C] = 0x01;
        image[0x0D] = 0x00;
        image[0x18] = 0x21;
        image[0x19] = 0x00;
        image[0x1A] = 0x80;
        image[0x1B] = 0x08;
        image[0x1C] = 0x8A;
    } else if (ftx) {
        // CBUS0 and CBUS1 I/O, CBUS2 TXLED#, CBUS3 RXLED#.
        image[0x1A] = 0x08;
        image[0x1B] = 0x08;
        image[0x1C] = 0x01;
        image[0x1D] = 0x02;
    }
    return port::SealEeprom(std::move(image), ftx);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EepromPreset(std::string_view chip, std::string_view name)
{
    const std::string chipName(chip);
    if (name == "none")
        return std::vector<std::uint8_t>{};
    if (name == "blank")
        return std::vector<std::uint8_t>(port::BaseChip(chipName) == "FT232R" ? 128 : 256, 0xFF);
    if (name == "typical")
        return Typical(chipName);
    if (name == "bad-checksum") {
        std::vector<std::uint8_t> image = Typical(chipName);
        image[image.size() - 2] ^= 0x01;
        return image;
    }
    return std::nullopt;
}

std::uint8_t CbusIoOf(const port::ChipInfo& chip, const std::vector<std::uint8_t>& image)
{
    if (image.empty() || !port::HasCbusPort(chip))
        return 0;
    return port::DecodeEeprom(port::CbusPortOf(chip), image).cbusIo;
}

std::string EepromPresetNames()
{
    std::string names;
    for (const char* name : kPresets)
        names += (names.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    return names;
}

}  // namespace sim

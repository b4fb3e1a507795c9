// The EEPROM decoder on small images: blank, badly summed, and the pin functions per chip and
// mode in use.
#include "port/Eeprom.h"

#include <gtest/gtest.h>

namespace {

using port::ChipOf;
using port::DecodeEeprom;
using port::EepromState;

// Builds a zeroed image, puts the given bytes at their offsets and lets SealEeprom finish it. Each
// offset must be below size, as the vector is indexed without a check.
std::vector<std::uint8_t> Image(std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes,
                                bool ftx = false)
{
    std::vector<std::uint8_t> image(size, 0);
    for (const auto& [at, value] : bytes)
        image[at] = value;
    // Sealing comes last because the checksum has to cover the bytes set above. A test that wants
    // a bad sum changes the returned image afterwards.
    return port::SealEeprom(image, ftx);
}

// Looks a pin up by name and takes the first match. A pin the decoder left out gives "(none)", so
// a missing line shows up as a plain text mismatch.
std::string FunctionOf(const port::EepromReport& report, const std::string& pin)
{
    for (const port::PinFunctionLine& line : report.pins)
        if (line.pin == pin)
            return line.function;
    return "(none)";
}

TEST(Eeprom, BlankAndBadlySummedAreStatedNotFailed)
{
    const port::PortModel r = port::PortOf(ChipOf("FT232R", "U"));
    // Not built with Image, since a sealed image would hold a sum; here all 128 bytes are 0xFF,
    // and the decoder must report Blank rather than a bad checksum.
    const port::EepromReport blank = DecodeEeprom(r, std::vector<std::uint8_t>(128, 0xFF));
    EXPECT_EQ(blank.state, EepromState::Blank);
    EXPECT_EQ(blank.summary, "EEPROM blank (every byte 0xFF): the chip runs on its defaults, and no CBUS pin is I/O");
    EXPECT_EQ(blank.cbusIo, 0);

    std::vector<std::uint8_t> bad = Image(128, {{0x14, 0xAA}});
    bad[0x14] = 0xA0;  // changed after the sum
    const port::EepromReport badSum = DecodeEeprom(r, bad);
    EXPECT_EQ(badSum.state, EepromState::BadChecksum);
    EXPECT_NE(badSum.summary.find("checksum bad (stored 0x"), std::string::npos) << badSum.summary;
    EXPECT_TRUE(badSum.pins.empty());
    // 0xA0 still holds 0xA in the upper nibble, which is IOMODE for CBUS1. Zero here shows that
    // nothing is taken from an image whose sum fails.
    EXPECT_EQ(badSum.cbusIo, 0);
    // The bytes are handed back even when they are not decoded, so they can still be shown.
    EXPECT_EQ(badSum.raw, bad);
}

// A driver that reads 128 words of an FT232R gets more than its EEPROM: the rest, which holds
// its chip ID, is neither summed nor shown.
TEST(Eeprom, Ft232rIsItsFirst128BytesWhateverFollows)
{
    std::vector<std::uint8_t> read = Image(128, {{0x14, 0xAA}});
    read.resize(256, 0x00);
    read[0x86] = 0x12;  // chip ID words
    read[0x88] = 0x34;
    const port::EepromReport report = DecodeEeprom(port::PortOf(ChipOf("FT232R", "U")), read);
    EXPECT_EQ(report.state, EepromState::Valid) << report.summary;
    EXPECT_EQ(report.raw.size(), 128u);
    EXPECT_EQ(report.cbusIo, 0x03);
}

TEST(Eeprom, Ft232rCbusFunctionsAndWhichAreIo)
{
    // CBUS0 IOMODE, CBUS1 TXLED#, CBUS2 IOMODE, CBUS3 CLK12, CBUS4 IOMODE (which it does not take).
    const port::EepromReport report =
        DecodeEeprom(port::PortOf(ChipOf("FT232R", "U")), Image(128, {{0x14, 0x3A}, {0x15, 0x8A}, {0x16, 0x0A}}));
    ASSERT_EQ(report.state, EepromState::Valid);
    // Each pin has a nibble, the lower pin in the low one: 0x3A gives CBUS0 = 0xA (IOMODE) and
    // CBUS1 = 3 (TXLED#). CBUS0 and CBUS2 set bits 0 and 2, so 0x05; CBUS4 also holds 0xA but adds
    // no bit.
    EXPECT_EQ(report.cbusIo, 0x05);
    EXPECT_EQ(FunctionOf(report, "CBUS0"), "IOMODE - I/O mode: a GPIO in CBUS bit-bang");
    EXPECT_EQ(FunctionOf(report, "CBUS1"), "TXLED# - an LED output, not a GPIO");
    EXPECT_EQ(FunctionOf(report, "CBUS3"), "CLK12 - a clock output, not a GPIO");
    EXPECT_EQ(FunctionOf(report, "CBUS4"), "IOMODE, which CBUS4 does not take: not a GPIO");
}

TEST(Eeprom, Ft232hFunctionsFollowTheModeInUse)
{
    // ACBUS5 IOMODE, ACBUS7 power save, ACBUS8 CLK30, ACBUS9 IOMODE; drive bytes 0x0C/0x0D.
    const auto image = Image(256, {{0x01, 0x80}, {0x1A, 0x80}, {0x1C, 0x8A}, {0x0C, 0x05}, {0x0D, 0x0A}, {0x0A, 0x04}});
    // The codes differ by chip: here nibble 8 is IOMODE and 0xA is CLK30, while on the FT232R 0xA
    // is IOMODE and 8 is CLK12.
    const port::ChipInfo chip = ChipOf("FT232H", "Single");
    const port::EepromReport mpsse = DecodeEeprom(port::PortOf(chip), image);
    ASSERT_EQ(mpsse.state, EepromState::Valid) << mpsse.summary;
    EXPECT_EQ(FunctionOf(mpsse, "ACBUS5"), "GPIOH5 in MPSSE (outside it: IOMODE)");
    EXPECT_EQ(FunctionOf(mpsse, "ACBUS7"), "GPIOH7 in MPSSE; power-save input (outside MPSSE)");
    EXPECT_EQ(FunctionOf(mpsse, "ACBUS8"), "CLK30 - a clock output, not a GPIO; not an MPSSE pin: only CBUS bit-bang reaches it");
    // The same chip and image through its CBUS port: the wording for ACBUS7 changes with the
    // port's mode, not with the bytes.
    const port::EepromReport cbus = DecodeEeprom(port::CbusPortOf(chip), image);
    EXPECT_EQ(FunctionOf(cbus, "ACBUS7"), "power-save input (PWRSAV#)");
    EXPECT_EQ(cbus.cbusIo, 0x09);  // ACBUS5 (CBUS bit 0) and ACBUS9 (bit 3)
    // The disputed drive bytes are shown raw beside libftdi's reading.
    bool drive = false;
    // Looks for the line by its beginning, so neither its place among the settings nor the rest of
    // its text is fixed by this test.
    for (const std::string& line : mpsse.settings)
        drive = drive || line.starts_with("drive, raw 0x0C=0x05 0x0D=0x0A; libftdi: ACBUS 8 mA, slow slew");
    EXPECT_TRUE(drive);
    EXPECT_EQ(mpsse.settings.back(), "pull pins low in USB suspend: on");
}

TEST(Eeprom, AHalfReadTwiceIsOneSmallEepromAndFtxSkipsItsGap)
{
    std::vector<std::uint8_t> twice = Image(128, {{0x14, 0x0A}});
    twice.insert(twice.end(), twice.begin(), twice.end());
    const port::EepromReport report = DecodeEeprom(port::PortOf(ChipOf("FT232R", "U")), twice);
    EXPECT_EQ(report.state, EepromState::Valid);
    // 256 bytes went in; 128 here shows that only one copy is kept.
    EXPECT_EQ(report.raw.size(), 128u);

    // FT-X: the words 0x12-0x3F are outside the sum, so a change there keeps it good.
    std::vector<std::uint8_t> ftx = Image(256, {{0x1A, 0x08}, {0x1B, 0x01}}, true);
    // Byte 0x30 is word 0x18, inside the gap, so the image stays Valid without sealing it again.
    ftx[0x30] = 0x42;
    const port::EepromReport x = DecodeEeprom(port::PortOf(ChipOf("FT-X", "FT231X")), ftx);
    EXPECT_EQ(x.state, EepromState::Valid);
    // FT-X uses a whole byte per pin, not a nibble: 0x1A = 0x08 makes CBUS0 I/O (bit 0), and 0x1B
    // = 0x01 makes CBUS1 TXLED#.
    EXPECT_EQ(x.cbusIo, 0x01);
    EXPECT_EQ(FunctionOf(x, "CBUS1"), "TXLED# - an LED output, not a GPIO");
}

TEST(Eeprom, Ft4232hChannelNamesItsSeventhPin)
{
    const auto image = Image(256, {{0x0B, 0x20}});  // channel B's xDBUS7 is TXDEN
    EXPECT_EQ(FunctionOf(DecodeEeprom(port::PortOf(ChipOf("FT4232H", "Quad B")), image), "BDBUS7"),
              "TXDEN in UART mode (byte 0x0B); a GPIO in the other modes");
    // The same byte 0x0B read for channel C: 0x20 sets only channel B's bit, so this pin stays
    // RI#. The channel letter in the description picks both the bit and the pin's name.
    EXPECT_EQ(FunctionOf(DecodeEeprom(port::PortOf(ChipOf("FT4232HA", "Quad C")), image), "CDBUS7"),
              "RI# in UART mode (byte 0x0B); a GPIO in the other modes");
}

}  // namespace

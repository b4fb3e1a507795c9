// Each port's engine against the recording driver: the calls and bytes of its bring-up and of
// an exchange, and what it reads.
#include "port/PortEngine.h"
#include "driver/FtDevice.h"
#include "tests/support/ChannelFixture.h"
#include "tests/support/FailureOf.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

class PortEngine : public CChannelFixture {
protected:
    // Goes from chip name and description to the port and then to its engine. The flag picks the
    // chip's CBUS port instead of its main one. The result is null for a chip without GPIO, so it
    // must be checked before use where that can happen.
    std::unique_ptr<port::CPortEngine> Engine(const char* chip, const char* description, bool cbus = false)
    {
        const port::ChipInfo info = port::ChipOf(chip, description);
        return port::EngineFor(cbus ? port::CbusPortOf(info) : port::PortOf(info));
    }
    // The calls from the given one on, bring-up left out.
    Calls CallsFrom(std::size_t first) const
    {
        // Kept in a local so that both iterators below come from the same list; first must not
        // exceed the number of calls so far.
        const Calls all = driver.Functions();
        return Calls(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
    }
};

TEST_F(PortEngine, BitBangBringsUpAsyncWithAllPinsInputs)
{
    const auto engine = Engine("FT232R", "FT232R USB UART");
    ASSERT_TRUE(engine->BringUp(device, "FT232R USB UART", FT_OPEN_BY_DESCRIPTION));
    EXPECT_EQ(driver.Functions(), (Calls{"FT_OpenEx", "FT_ResetDevice", "FT_SetLatencyTimer", "FT_SetBitMode", "FT_SetBitMode",
                                         "FT_Purge", "FT_SetTimeouts"}));
    // Mode 0 is set before the wanted mode, so the chip leaves whatever mode it was in.
    EXPECT_EQ(driver.calls[3].first, 0u);
    EXPECT_EQ(driver.calls[3].second, 0x00u);
    EXPECT_EQ(driver.calls[4].first, 0u);      // mask: every pin an input
    EXPECT_EQ(driver.calls[4].second, 0x01u);  // asynchronous bit-bang
}

TEST_F(PortEngine, BitBangWritesOneByteAndReadsByThePinRequest)
{
    const auto engine = Engine("FT4232H", "Quad C");
    ASSERT_TRUE(engine->BringUp(device, "Quad C", FT_OPEN_BY_DESCRIPTION));
    // Taken after the bring-up, so the indexes below count from the exchange's own first call.
    const std::size_t first = driver.calls.size();
    driver.pinsToRead = 0x5A;
    // High bits are no pins of this port: neither sent nor read.
    EXPECT_EQ(engine->Exchange(device, 0xFF0F, 0xFF05), 0x5A);
    // Bring-up left every pin an input, so the new directions need a mode request. It goes out
    // before the level byte, and the pins are read last.
    EXPECT_EQ(CallsFrom(first), (Calls{"FT_SetBitMode", "FT_Write", "FT_GetBitMode"}));
    EXPECT_EQ(driver.calls[first].first, 0x0Fu);  // the directions are the mask
    EXPECT_EQ(driver.calls[first].second, 0x01u);
    EXPECT_EQ(driver.calls[first + 1].bytes, (Bytes{0x05}));
    // Same directions again: no mode request, only the level byte.
    const std::size_t second = driver.calls.size();
    engine->Exchange(device, 0x000F, 0x000A);
    // The engine remembers the directions it last set; the pins are still read each time.
    EXPECT_EQ(CallsFrom(second), (Calls{"FT_Write", "FT_GetBitMode"}));
    EXPECT_EQ(driver.calls[second].bytes, (Bytes{0x0A}));
}

TEST_F(PortEngine, FourPinBitBangMasksTheOtherFour)
{
    const auto engine = Engine("FT-X", "FT230X Basic UART");
    ASSERT_TRUE(engine->BringUp(device, "x", FT_OPEN_BY_DESCRIPTION));
    driver.pinsToRead = 0xFF;
    // The driver reports 0xFF, but this port has four pins, so the upper four bits are cut from
    // the result.
    EXPECT_EQ(engine->Exchange(device, 0xFF, 0xFF), 0x0F);
    EXPECT_EQ(driver.LastWrite(0x0F), (Bytes{0x0F}));
}

TEST_F(PortEngine, CbusSetsDirectionsAndLevelsInOneMaskPerChange)
{
    const auto engine = Engine("FT232R", "U", true);
    ASSERT_TRUE(engine->BringUp(device, "U", FT_OPEN_BY_DESCRIPTION));
    EXPECT_EQ(driver.calls[4].first, 0x00u);
    // 0x20 is CBUS bit-bang; together with the zero mask it starts with every pin an input.
    EXPECT_EQ(driver.calls[4].second, 0x20u);
    const std::size_t first = driver.calls.size();
    driver.pinsToRead = 0xF6;  // the high nibble is no pin
    EXPECT_EQ(engine->Exchange(device, 0x0003, 0x0002), 0x06);
    // No FT_Write: in this mode the levels travel in the mask, so a change of level alone also
    // needs a mode request.
    EXPECT_EQ(CallsFrom(first), (Calls{"FT_SetBitMode", "FT_GetBitMode"}));
    // Worked out as (0x3 << 4) | 0x2 = 0x32.
    EXPECT_EQ(driver.calls[first].first, 0x32u);  // directions 0011 high, levels 0010 low
    const std::size_t second = driver.calls.size();
    engine->Exchange(device, 0x0003, 0x0002);
    EXPECT_EQ(CallsFrom(second), (Calls{"FT_GetBitMode"}));  // nothing changed: no request
}

TEST_F(PortEngine, CbusKeepsPinsThatAreNotIoInputs)
{
    // drivable holds the pins that may be outputs, here bits 0 and 2.
    const auto engine = port::EngineFor(port::CbusPortOf(port::ChipOf("FT232H", "S")), {.drivable = 0x0005});
    ASSERT_TRUE(engine->BringUp(device, "S", FT_OPEN_BY_DESCRIPTION));
    const std::size_t first = driver.calls.size();
    engine->Exchange(device, 0x000F, 0x000F);
    // Directions 0xF & 0x5 = 0x5 form the high nibble, while the levels 0xF go out uncut: 0x5F.
    // The other two pins stay inputs although the caller asked for outputs.
    EXPECT_EQ(driver.calls[first].first, 0x5Fu);
}

TEST_F(PortEngine, EightPinMpsseSendsNoHighByteCommands)
{
    driver.AnswerLikeMpsse(0x3C, 0x99);
    const auto engine = Engine("FT4232H", "Quad A");
    ASSERT_TRUE(engine->BringUp(device, "Quad A", FT_OPEN_BY_DESCRIPTION));
    const std::size_t first = driver.calls.size();
    EXPECT_EQ(engine->Exchange(device, 0xFFF0, 0xFF50), 0x3C);
    // The high bytes of 0xFFF0 and 0xFF50 are dropped, and 0x82 and 0x83 are left out. Level 0x50
    // comes before direction 0xF0.
    EXPECT_EQ(driver.calls[first].bytes, (Bytes{0x80, 0x50, 0xF0, 0x81, 0x87}));
    // Only one group was asked for, so the read must want one byte; waiting for two would end as a
    // short answer.
    EXPECT_EQ(driver.calls[first + 1].first, 1u);
}

TEST_F(PortEngine, TwelvePinMpsseDrivesAndReadsAcbus0To3Only)
{
    driver.AnswerLikeMpsse(0x01, 0xFF);
    const auto engine = Engine("FT2232D", "Dual RS232 A");
    ASSERT_TRUE(engine->BringUp(device, "Dual RS232 A", FT_OPEN_BY_DESCRIPTION));
    const std::size_t first = driver.calls.size();
    // The low group fills bits 0-7 and the high group bits 8-11: 0xFF is cut to 0x0F, which gives
    // 0x0F01.
    EXPECT_EQ(engine->Exchange(device, 0xFFFF, 0xFFFF), 0x0F01);
    // Directions and levels of the high group are cut to 0x0F in the same way before they are
    // sent.
    EXPECT_EQ(driver.calls[first].bytes, (Bytes{0x80, 0xFF, 0xFF, 0x82, 0x0F, 0x0F, 0x81, 0x83, 0x87}));
}

TEST_F(PortEngine, APinReadTheDriverLacksIsAFailureNamingIt)
{
    const auto engine = Engine("FT232R", "U");
    ASSERT_TRUE(engine->BringUp(device, "U", FT_OPEN_BY_DESCRIPTION));
    // Armed after the bring-up, which does not call FT_GetBitMode; the failure therefore appears
    // with the first exchange.
    driver.Fail("FT_GetBitMode", FT_NOT_SUPPORTED);
    EXPECT_EQ(FailureTextOf([&] { engine->Exchange(device, 0, 0); }), "FT_GetBitMode : FT_NOT_SUPPORTED (Sta=17)");
}

// A null engine is the answer for such a chip, not a raised failure.
TEST_F(PortEngine, NoEngineForAChipWithoutGpio) { EXPECT_EQ(Engine("FT232AM", "USB Serial"), nullptr); }

}  // namespace

// The simulated chip's ports other than the 16-pin MPSSE, at byte level.
#include "driver/VirtualClock.h"
#include "sim/ChipPort.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes TakeAll(sim::CChipPort& port)
{
    Bytes bytes(64);
    bytes.resize(port.Take(bytes.data(), bytes.size()));
    return bytes;
}

class PortKinds : public ::testing::Test {
protected:
    CVirtualClock clock;
    CScopedClock scope{clock};
};

TEST_F(PortKinds, SyncBitBangAnswersEachByteWithThePinsBeforeIt)
{
    sim::CChipPort port(false);
    port.SetLatency(0);
    ASSERT_TRUE(port.SetBitMode(0xFF, 0x04));
    const Bytes written = {0x55, 0xAA};
    port.Write(written.data(), written.size());
    EXPECT_EQ(TakeAll(port), (Bytes{0xFF, 0x55}));  // one byte behind: the pull-ups, then 0x55
    EXPECT_EQ(port.ReadPins(), 0xAA);
}

TEST_F(PortKinds, AsyncBitBangDrivesTheMaskedPinsAndQueuesNothing)
{
    sim::CChipPort port(false);
    port.SetLatency(0);
    ASSERT_TRUE(port.SetBitMode(0x0F, 0x01));
    const Bytes written = {0x00};
    port.Write(written.data(), written.size());
    EXPECT_EQ(TakeAll(port), Bytes{});
    EXPECT_EQ(port.ReadPins(), 0xF0);  // the inputs read their pull-ups
}

TEST_F(PortKinds, CbusTakesDirectionsAndLevelsFromTheMaskOnIoPinsOnly)
{
    sim::CChipPort port(false);
    port.SetAbility({.highByte = true, .dataPins = 0xFF, .cbus = true, .cbusIo = 0x05});
    ASSERT_TRUE(port.SetBitMode(0xF0, 0x20));  // all four outputs, all low: only CBUS0 and CBUS2 are I/O
    EXPECT_EQ(port.ReadPins(), 0x0A);
    sim::CChipPort noCbus(false);
    EXPECT_FALSE(noCbus.SetBitMode(0xF0, 0x20));
}

TEST_F(PortKinds, WithoutAHighByteItsCommandsAreBadCommands)
{
    sim::CChipPort port(true);
    port.SetLatency(0);
    port.SetAbility({.highByte = false});
    ASSERT_TRUE(port.SetBitMode(0, 0x02));
    const Bytes written = {0x82, 0x01, 0x02, 0x81, 0x87};
    port.Write(written.data(), written.size());
    // 0xFA 0x82, then 0x01 and 0x02 taken as no commands, then the low pins.
    EXPECT_EQ(TakeAll(port), (Bytes{0xFA, 0x82, 0xFF}));
}

TEST_F(PortKinds, AChipWithoutMpsseTakesModeTwoAndStaysSilent)
{
    sim::CChipPort port(false);
    port.SetLatency(0);
    ASSERT_TRUE(port.SetBitMode(0, 0x02));
    const Bytes written = {0xAA, 0x87};
    port.Write(written.data(), written.size());
    EXPECT_EQ(TakeAll(port), Bytes{});
}

}  // namespace

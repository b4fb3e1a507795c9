// The MPSSE command processor and the board, driven byte by byte without the driver.
#include "driver/VirtualClock.h"
#include "sim/ChipPort.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds raw command bytes to a chip port and checks the answer bytes and the pin levels of the
// board behind it. The fixture sets latency 0, so an answer can be read right after the write:
// Send writes and collects in one step, and Exchange uses it to set and read both pin groups. Two
// tables of cases, one of command streams and one of board wirings, run through these helpers. The
// single tests cover state that lasts from one write to the next, such as a half-sent command, the
// pin directions and the clock.
class Chip : public ::testing::Test {
protected:
    Chip()
    {
        port.SetLatency(0);
        port.SetBitMode(2);
    }

    Bytes Send(const Bytes& in)
    {
        port.Write(in.data(), in.size());
        Bytes out(port.Ready());
        port.Take(out.data(), out.size());
        return out;
    }

    // Sets both groups, reads both back.
    std::pair<int, int> Exchange(std::uint8_t lowData, std::uint8_t lowDir, std::uint8_t highData, std::uint8_t highDir)
    {
        const Bytes answer = Send({0x80, lowData, lowDir, 0x82, highData, highDir, 0x81, 0x83});
        EXPECT_EQ(answer.size(), 2u);
        // EXPECT_EQ does not stop the test, so a short answer must not be indexed. The pair -1, -1
        // equals no pair of pin bytes and makes the caller's comparison fail too.
        return answer.size() == 2 ? std::pair<int, int>{answer[0], answer[1]} : std::pair<int, int>{-1, -1};
    }

    CVirtualClock clock;
    CScopedClock clockScope{clock};
    sim::CChipPort port{true};
};

struct StreamCase {
    const char* name;
    Bytes in;
    Bytes out;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class CommandStream : public Chip, public ::testing::WithParamInterface<StreamCase> {};

// The whole answer is compared, so a surplus byte fails as well as a missing one. Many cases end
// in 0xAA or 0xAB as a probe: in 86 AA AB AA the divisor takes the first two bytes and only the
// last is echoed, as FA AA. Lengths are sent less one: 28 02 00 reads three bytes, and 19 01 00
// swallows two.
TEST_P(CommandStream, AnswersLikeTheChip) { EXPECT_EQ(Send(GetParam().in), GetParam().out); }

// Unknown opcodes with bit 7 set are echoed behind 0xFA; the arguments and data of the known
// commands are never taken for commands, so the stream stays in step.
INSTANTIATE_TEST_SUITE_P(
    Sim, CommandStream,
    ::testing::Values(StreamCase{"SyncBytes", {0xAA, 0xAB}, {0xFA, 0xAA, 0xFA, 0xAB}},
                      StreamCase{"OtherBadOpcodes", {0xFF, 0xC0, 0xE5}, {0xFA, 0xFF, 0xFA, 0xC0, 0xFA, 0xE5}},
                      StreamCase{"SetFrameArgumentsAreData", {0x80, 0xAA, 0xAA, 0x82, 0xFA, 0xAB, 0xAB}, {0xFA, 0xAB}},
                      StreamCase{"ClockDivisorTakesTwoBytes", {0x86, 0xAA, 0xAB, 0xAA}, {0xFA, 0xAA}},
                      StreamCase{"ClockBitsTakesOneByte", {0x8E, 0xAA, 0xAB}, {0xFA, 0xAB}},
                      StreamCase{"ClockOptionsTakeNone", {0x8A, 0x8B, 0x8C, 0x8D, 0x96, 0x97, 0x85, 0xAA}, {0xFA, 0xAA}},
                      StreamCase{"ByteWriteSwallowsItsData", {0x19, 0x01, 0x00, 0xAA, 0xAB, 0xAA}, {0xFA, 0xAA}},
                      StreamCase{"BitWriteSwallowsOneByte", {0x1B, 0x03, 0xAA, 0xAB}, {0xFA, 0xAB}},
                      StreamCase{"TmsWriteSwallowsOneByte", {0x4B, 0x02, 0xAA, 0xAB}, {0xFA, 0xAB}},
                      StreamCase{"ByteReadAnswersItsLength", {0x28, 0x02, 0x00}, {0xFF, 0xFF, 0xFF}},
                      StreamCase{"LoopbackReadWriteEchoesData", {0x84, 0x39, 0x01, 0x00, 0x12, 0xAA}, {0x12, 0xAA}},
                      StreamCase{"BitSevenClearIsIgnored", {0x00, 0x7F, 0x05, 0xAB}, {0xFA, 0xAB}},
                      StreamCase{"SendImmediateAnswersNothing", {0x87}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chip, CommandsSplitAcrossWritesStayInStep)
{
    EXPECT_EQ(Send({0x80, 0xAA}), Bytes{});
    EXPECT_EQ(Send({0xAA}), Bytes{});
    // The direction byte came with the second write, so this 0xAA stands where a command is due
    // and is echoed as bad. 0x81 then reads 0xFF: value 0xAA with direction 0xAA drives four pins
    // high and the other four float high.
    EXPECT_EQ(Send({0xAA, 0x81}), (Bytes{0xFA, 0xAA, 0xFF}));
}

struct PinCase {
    const char* name;
    // Prepares the board before the exchange; nullptr leaves it without wires or held pins.
    std::function<void(sim::CBoard&)> board;
    std::uint8_t lowData, lowDir, highData, highDir;
    int low, high;
    friend void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }
};

class PinLevels : public Chip, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinLevels, ReadBackFromTheBoard)
{
    const PinCase& c = GetParam();
    // A nullptr in the table becomes an empty std::function, and calling that would throw.
    if (c.board)
        c.board(port.Board());
    EXPECT_EQ(Exchange(c.lowData, c.lowDir, c.highData, c.highDir), std::make_pair(c.low, c.high));
}

// Board pin numbers: the low group is 0 to 7 and the high group 8 to 15, so H(7) is pin 15.
constexpr int L(int bit) { return bit; }
constexpr int H(int bit) { return 8 + bit; }

INSTANTIATE_TEST_SUITE_P(
    Sim, PinLevels,
    ::testing::Values(
        PinCase{"InputsFloatHigh", nullptr, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF},
        PinCase{"OutputsReadTheirLevel", nullptr, 0x5A, 0xFF, 0xC3, 0xFF, 0x5A, 0xC3},
        PinCase{"DataOfInputsIsNotDriven", nullptr, 0x00, 0x0F, 0x00, 0xF0, 0xF0, 0x0F},
        PinCase{"HeldLowInput", [](sim::CBoard& b) { b.Hold(L(3), sim::Low); }, 0, 0, 0, 0, 0xF7, 0xFF},
        PinCase{"HoldBeatsOutput", [](sim::CBoard& b) { b.Hold(H(0), sim::Low); }, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE},
        PinCase{"HeldHighBeatsOutputLow", [](sim::CBoard& b) { b.Hold(L(7), sim::High); }, 0x00, 0xFF, 0, 0, 0x80, 0xFF},
        PinCase{"LoopbackCarriesLowToHigh", [](sim::CBoard& b) { b.Loopback(); }, 0xA5, 0xFF, 0x00, 0x00, 0xA5, 0xA5},
        PinCase{"LoopbackCarriesHighToLow", [](sim::CBoard& b) { b.Loopback(); }, 0x00, 0x00, 0x3C, 0xFF, 0x3C, 0x3C},
        PinCase{"ContentionLowWins", [](sim::CBoard& b) { b.Loopback(); }, 0xF0, 0xFF, 0x0F, 0xFF, 0x00, 0x00},
        PinCase{"WireJoinsNets",
                [](sim::CBoard& b) {
                    b.Wire(L(0), H(7));
                    b.Wire(H(7), L(5));
                    // The two wires make one net of three pins, so holding one low pulls all of
                    // them down: the low group loses bits 0 and 5 (0xFF - 0x21 = 0xDE), the high
                    // group bit 7 (0x7F).
                    b.Hold(L(5), sim::Low);
                },
                0, 0, 0, 0, 0xDE, 0x7F},
        PinCase{"HeldBothWaysReadsLow",
                [](sim::CBoard& b) {
                    b.Wire(L(1), L(2));
                    b.Hold(L(1), sim::High);
                    // The wire puts both holds on one net, where low wins: bits 1 and 2 read 0,
                    // which gives 0xF9.
                    b.Hold(L(2), sim::Low);
                },
                0, 0, 0, 0, 0xF9, 0xFF},
        PinCase{"ReleasedPinFloatsAgain",
                [](sim::CBoard& b) {
                    b.Hold(L(0), sim::Low);
                    b.Release(L(0));
                },
                0, 0, 0, 0, 0xFF, 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chip, SquareWaveFollowsTheClock)
{
    port.Board().SquareWave(H(2), 10);
    // All pins are inputs here, so the board alone sets the level; pin H(2) is bit 2 of the high
    // byte.
    const auto level = [&] { return (Exchange(0, 0, 0, 0).second >> 2) & 1; };
    EXPECT_EQ(level(), 1);
    // A period of 10 ms is 5000 us high, then 5000 us low. The checks sit on both sides of the
    // first edge, at 4999 and 5000 us, and on the next rise at 10 ms.
    clock.Advance(4999);
    EXPECT_EQ(level(), 1);
    clock.Advance(1);
    EXPECT_EQ(level(), 0);
    clock.AdvanceMs(5);
    EXPECT_EQ(level(), 1);
}

TEST_F(Chip, BitModeResetThenMpsseRestartsWithAllInputs)
{
    // Drives all pins low first, so that the 0xFF, 0xFF at the end can only mean that the
    // directions went back to input.
    ASSERT_EQ(Exchange(0x00, 0xFF, 0x00, 0xFF), std::make_pair(0x00, 0x00));
    Send({0x80, 0x00});  // half a command, forgotten by the restart
    port.SetBitMode(0);
    EXPECT_EQ(Send({0xAA, 0x81}), Bytes{}) << "bytes outside MPSSE mode are not interpreted";
    port.SetBitMode(2);
    // Two answers also show that the half command is gone: otherwise 0x81 would be taken as its
    // direction byte and only 0x83 would answer.
    EXPECT_EQ(Send({0x81, 0x83}), (Bytes{0xFF, 0xFF}));
}

TEST(ChipWithoutMpsse, AcceptsModeTwoButNeverAnswers)
{
    CVirtualClock clock;
    CScopedClock scope(clock);
    sim::CChipPort port(false);
    port.SetLatency(0);
    port.SetBitMode(2);
    const Bytes in{0xAA, 0x81, 0x87};
    port.Write(in.data(), in.size());
    // With latency 0 and five seconds of waiting, an answer that is merely late is ruled out.
    clock.AdvanceMs(5000);
    EXPECT_EQ(port.Ready(), 0u);
    EXPECT_FALSE(port.InMpsse());
}

}  // namespace

/*
 * Tests the handshake of SyncMpsse and SyncMpsseFast: 0xAA is sent until 0xFA 0xAA comes back,
 * then 0xAB until 0xFA 0xAB does, with 1 for success and 0 once the time-out has passed. A
 * recording driver supplies the answers and logs the calls, so the tests can compare the bytes
 * written and the order of calls. Time comes from a virtual clock, which lets limits be checked to
 * the millisecond without waiting. Tests that need another clock or driver install their own over
 * the fixture's for the length of a block.
 */
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "mpsse/SyncMpsse.h"
#include "tests/support/FailureOf.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

class Sync : public ::testing::Test {
protected:
    // Runs after all members are set up, so the open already goes to the recording driver and is
    // the first call in its log.
    Sync() { device.OpenEx("Sim", FT_OPEN_BY_DESCRIPTION); }

    // Unsigned 32-bit subtraction stays right across a wrap of the tick: from 0xFFFFFFFF to 1 is 2
    // ms.
    std::uint32_t ElapsedMs() const { return static_cast<std::uint32_t>(GetTickMs() - startTick); }

    // Answers each write with the given bytes, one list per write in turn.
    void AnswerWrites(std::vector<Bytes> answers)
    {
        // The lambda is mutable because n lives in it and counts the writes. Writes beyond the end
        // of the list get no answer.
        driver.OnWrite([this, answers, n = std::size_t{0}](const Bytes&) mutable {
            if (n < answers.size())
                driver.Queue(answers[n++]);
        });
    }

    // The order of these members matters: the clock is installed before startTick is read, and the
    // driver before the device is made. Destruction runs backwards, so the device goes while its
    // driver is still installed.
    CVirtualClock clock;
    CScopedClock clockScope{clock};
    CRecordingDriver driver;
    CScopedFtDriver driverScope{driver};
    CFtDevice device;
    std::uint32_t startTick = GetTickMs();
};

TEST_F(Sync, TwoEchoedCommandsSucceedAfterExactlyTwoWrites)
{
    driver.AnswerLikeMpsse();
    EXPECT_EQ(SyncMpsse(device, 2000), 1);
    EXPECT_EQ(driver.Wire(), (Bytes{0xAA, 0xAB}));
}

TEST_F(Sync, AWrongEchoSendsTheSameCommandAgain)
{
    // The first answer has the marker but echoes 0x00, so 0xAA goes out again, and 0xAB follows
    // only after the second answer.
    AnswerWrites({{0xFA, 0x00}, {0xFA, 0xAA}, {0xFA, 0xAB}});
    EXPECT_EQ(SyncMpsse(device, 2000), 1);
    EXPECT_EQ(driver.Wire(), (Bytes{0xAA, 0xAA, 0xAB}));
}

TEST_F(Sync, StrayBytesAreReadAndDropped)
{
    // 0x00 before the marker, and a byte already waiting when the first command is due.
    driver.Queue({0x42});
    AnswerWrites({{0x00, 0xFA, 0xAA}, {0xFA, 0xAB}});
    EXPECT_EQ(SyncMpsse(device, 2000), 1);
    EXPECT_EQ(driver.Wire(), (Bytes{0xAA, 0xAB}));
    // The waiting byte was taken in the first pass, before the first write.
    const std::vector<std::string> functions = driver.Functions();
    // Entry 0 is the fixture's open, so entries 1 to 3 are the first three calls of SyncMpsse.
    const std::vector<std::string> start(functions.begin() + 1, functions.begin() + 4);
    EXPECT_EQ(start, (std::vector<std::string>{"FT_GetQueueStatus", "FT_Read", "FT_Write"}));
}

TEST_F(Sync, ReadsOneByteAPassHoweverManyAreQueued)
{
    driver.AnswerLikeMpsse();
    SyncMpsse(device, 2000);
    int reads = 0;
    for (const auto& call : driver.calls) {
        if (call.function == "FT_Read") {
            EXPECT_EQ(call.first, 1u);
            ++reads;
        }
    }
    // Two commands, each echoed as marker and command byte, make 2 x 2 = 4 reads.
    EXPECT_EQ(reads, 4);
}

TEST_F(Sync, NoAnswerFailsOnceTheLimitHasPassedAfterOneWrite)
{
    EXPECT_EQ(SyncMpsse(device, 2000), 0);
    EXPECT_EQ(driver.Wire(), Bytes{0xAA});
    // At exactly 2000 ms the wait still goes on. In whole milliseconds the two bounds leave 2001
    // as the only passing value.
    EXPECT_GT(ElapsedMs(), 2000u);
    EXPECT_LE(ElapsedMs(), 2001u);
}

TEST_F(Sync, ASecondEchoReadInAPassThatEndsPastTheLimitStillFails)
{
    driver.AnswerLikeMpsse();
    int reads = 0;
    // The fourth read is for the 0xAB that would complete the handshake. Moving the clock 2100 ms
    // on at that point shows that a correct last echo does not count once the limit has passed.
    driver.onCall = [&](const RecordedCall& call) {
        if (call.function == "FT_Read" && ++reads == 4)
            clock.AdvanceMs(2100);
    };
    EXPECT_EQ(SyncMpsse(device, 2000), 0);
    EXPECT_EQ(reads, 4);
}

TEST_F(Sync, AWrapOfTheTickDuringTheCallDoesNoHarm)
{
    for (const bool answering : {true, false}) {
        SCOPED_TRACE(answering ? "answering" : "silent");
        // The answering device takes a few milliseconds, so start it 2 ms before the wrap.
        CVirtualClock nearWrap = CVirtualClock::AtTick(0xFFFFFFFFu - (answering ? 2u : 500u));
        const CScopedClock scope(nearWrap);
        CRecordingDriver chip;
        const CScopedFtDriver installed(chip);
        // Without a cost per call the answering run would end on the tick it began on, and would
        // not reach the wrap.
        chip.callCostMicros = 400;
        if (answering)
            chip.AnswerLikeMpsse();
        // The channel is not opened here; the recording driver serves its calls all the same.
        CFtDevice channel;
        const std::uint32_t start = GetTickMs();
        EXPECT_EQ(SyncMpsse(channel, 2000), answering ? 1 : 0);
        EXPECT_LT(GetTickMs(), start);  // wrapped during the call
        if (answering) {
            EXPECT_EQ(chip.Wire(), (Bytes{0xAA, 0xAB}));
        } else {
            EXPECT_GT(static_cast<std::uint32_t>(GetTickMs() - start), 2000u);
            EXPECT_LE(static_cast<std::uint32_t>(GetTickMs() - start), 2001u);
        }
    }
}

// Moves on by a fixed step each time it is read.
class CSteppingClock final : public IClock {
public:
    explicit CSteppingClock(std::uint64_t step) : m_step(step) {}
    // The step is added before the value is returned, so a step of 1000 gives 1000, 2000, 3000 and
    // no two readings show the same millisecond.
    std::uint64_t NowMicros() override { return m_now += m_step; }
    void SleepMicros(std::uint64_t micros) override { m_now += micros; }

private:
    std::uint64_t m_now = 0;
    std::uint64_t m_step;
};

TEST_F(Sync, ATimeOutOfZeroEndsAtOnceWhenTheTickMovesBeforeTheFirstPass)
{
    CSteppingClock stepping(1000);
    const CScopedClock scope(stepping);
    driver.AnswerLikeMpsse();
    // Each reading is 1 ms after the one before, so more than 0 ms have passed at the first check
    // and no pass runs.
    EXPECT_EQ(SyncMpsse(device, 0), 0);
    EXPECT_EQ(driver.calls.size(), 1u);  // only the open of the fixture
}

TEST_F(Sync, ATimeOutOfZeroRunsPassesOnlyWhileTheTickShowsTheStart)
{
    driver.AnswerLikeMpsse();
    // Ten calls of 100 microseconds make one tick, which comes before the handshake is complete
    // and is already more than the limit of 0.
    driver.callCostMicros = 100;
    EXPECT_EQ(SyncMpsse(device, 0), 0);
    EXPECT_EQ(ElapsedMs(), 1u);

    driver.callCostMicros = 0;  // a device quicker than the tick
    EXPECT_EQ(SyncMpsse(device, 0), 1);
}

TEST_F(Sync, DriverFailuresPassThroughNamingTheirCall)
{
    for (const char* function : {"FT_GetQueueStatus", "FT_Read", "FT_Write"}) {
        SCOPED_TRACE(function);
        // A new driver for each function, so that the failure set for one does not carry over to
        // the next.
        CRecordingDriver chip;
        const CScopedFtDriver installed(chip);
        chip.AnswerLikeMpsse();
        chip.Queue({0x00});  // so that the first pass reads
        chip.Fail(function, FT_IO_ERROR);
        CFtDevice channel;
        const auto failure = FailureOf([&] { SyncMpsse(channel, 2000); });
        ASSERT_TRUE(failure) << "SyncMpsse returned";
        EXPECT_EQ(failure->function, function);
    }
}

// Send Immediate follows each command in the same write; what is awaited, the limit and the
// failures are those of the seed sync.
TEST_F(Sync, TheFastSyncSendsEachCommandWithSendImmediateAndKeepsItsChecks)
{
    struct Case {
        const char* what;
        std::vector<Bytes> answers;  // per write
        std::int32_t result;
        std::vector<Bytes> writes;
    };
    const Bytes aa{0xAA, 0x87};
    const Bytes ab{0xAB, 0x87};
    // A stray byte before the marker causes no second write, unlike a wrong byte after it. A lone
    // 0xAA without 0xFA is dropped in the same way, so that case runs into the time-out after one
    // write.
    const Case cases[] = {
        {"both echoed", {{0xFA, 0xAA}, {0xFA, 0xAB}}, 1, {aa, ab}},
        {"a wrong echo sends the same command again", {{0xFA, 0x00}, {0xFA, 0xAA}, {0xFA, 0xAB}}, 1, {aa, aa, ab}},
        {"a stray byte before the marker is dropped", {{0x42, 0xFA, 0xAA}, {0xFA, 0xAB}}, 1, {aa, ab}},
        {"an echo without the marker is not one", {{0xAA}}, 0, {aa}},
        {"no answer", {}, 0, {aa}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingDriver chip;
        const CScopedFtDriver installed(chip);
        chip.OnWrite([&chip, answers = c.answers, n = std::size_t{0}](const Bytes&) mutable {
            if (n < answers.size())
                chip.Queue(answers[n++]);
        });
        CFtDevice channel;
        // The fixture's clock runs on from case to case, so each case measures from its own start.
        const std::uint32_t start = GetTickMs();
        EXPECT_EQ(SyncMpsseFast(channel, 2000), c.result);
        // Kept write by write, because in one joined stream 0xAA and 0x87 sent separately would
        // look the same as both in one write.
        std::vector<Bytes> writes;
        for (const RecordedCall& call : chip.calls)
            if (call.function == "FT_Write")
                writes.push_back(call.bytes);
        EXPECT_EQ(writes, c.writes);
        if (c.result == 0) {
            EXPECT_GT(static_cast<std::uint32_t>(GetTickMs() - start), 2000u);
            EXPECT_LE(static_cast<std::uint32_t>(GetTickMs() - start), 2001u);
        }
    }

    for (const char* function : {"FT_GetQueueStatus", "FT_Read", "FT_Write"}) {
        SCOPED_TRACE(function);
        CRecordingDriver chip;
        const CScopedFtDriver installed(chip);
        chip.AnswerLikeMpsse();
        chip.Queue({0x00});
        chip.Fail(function, FT_IO_ERROR);
        CFtDevice channel;
        const auto failure = FailureOf([&] { SyncMpsseFast(channel, 2000); });
        ASSERT_TRUE(failure) << "SyncMpsseFast returned";
        EXPECT_EQ(failure->function, function);
    }
}

}  // namespace

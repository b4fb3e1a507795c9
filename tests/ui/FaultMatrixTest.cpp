// Every driver call of Open, the sync and the cycle failing once at its first call, once at a
// later one, and from a later one on: the one message, the controls while it shows and after,
// the device released, and an Open that works once the fault is gone.
#include "UiTestSupport.h"

#include <QApplication>
#include <QtTest/QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

enum class Phase { Open, Cycle };  // Open: bring-up and sync, inside the Open click
enum class When { First, Later, FromThenOn };

struct Fault {
    Phase phase;
    const char* function;
    When when;
    bool keepsDeviceOpen;  // a failing Open leaves the device open for Close
};

std::string NameOf(const ::testing::TestParamInfo<Fault>& info)
{
    const Fault& f = info.param;
    static const char* const kWhen[] = {"First", "Later", "FromThenOn"};
    return std::string(f.phase == Phase::Open ? "Open_" : "Cycle_") + (f.function + 3) + "_" + kWhen[static_cast<int>(f.when)];
}

class FaultMatrix : public CDialogTest, public ::testing::WithParamInterface<Fault> {
protected:
    void SetUp() override
    {
        m_driver.devices = {{"FT232H A", "FT0001"}};
        m_driver.AnswerLikeMpsse(0x5A, 0xC3);
    }

    int CallsOf(const std::string& function) const
    {
        return static_cast<int>(std::count_if(m_driver.calls.begin(), m_driver.calls.end(),
                                              [&](const RecordedCall& c) { return c.function == function; }));
    }
    // The next call of the function fails, or every one from the next on.
    void Arm(bool fromThenOn) { m_driver.Fail(GetParam().function, FT_IO_ERROR, fromThenOn ? 0 : 1); }
    void Heal() { m_driver.Fail(GetParam().function, FT_OK, 0); }

    void OpenAndRun()
    {
        ClickOpen();
        ASSERT_EQ(States(), kRunningState);
        ASSERT_TRUE(WaitForTicks(2));
    }
    void CloseAndCheckReleased()
    {
        const int closes = CallsOf("FT_Close");
        ClickClose();
        EXPECT_EQ(States(), kClosedState);
        EXPECT_FALSE(m_dlg->m_device.IsOpen());
        EXPECT_EQ(CallsOf("FT_Close"), closes + 1);
    }

    // The Open fails with its one message, shown before the controls change; the device then
    // stays open for Close, or was never opened.
    void ExpectFailingOpen(const std::string& text)
    {
        CBoxAnswerer answerer([this] { return States(); });
        ClickOpen(&answerer);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text.toStdString(), text);
        EXPECT_EQ(answerer.boxes[0].caption, QApplication::applicationName());
        EXPECT_EQ(answerer.boxes[0].states, kClosedState);
        const ControlStates after = GetParam().keepsDeviceOpen ? kIdleState : kClosedState;
        EXPECT_EQ(States(), after);
        EXPECT_EQ(m_dlg->m_bRunning, 0);
        EXPECT_EQ(m_dlg->m_device.IsOpen(), GetParam().keepsDeviceOpen);
        if (GetParam().keepsDeviceOpen)
            CloseAndCheckReleased();
    }

    // A tick fails: the cycle stops and the device is released before the one message shows.
    void ExpectFailingTick(const std::string& text)
    {
        CBoxAnswerer answerer([this] { return States(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 10000));
        QTest::qWait(120);  // two more periods: nothing else shows, nothing is exchanged
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text.toStdString(), text);
        EXPECT_EQ(answerer.boxes[0].states, kClosedState);
        EXPECT_EQ(States(), kClosedState);
        EXPECT_EQ(m_dlg->m_bRunning, 0);
        EXPECT_FALSE(m_dlg->m_device.IsOpen());
    }
};

TEST_P(FaultMatrix, OneMessageTheDeviceReleasedAndTheNextOpenWorks)
{
    const Fault& f = GetParam();
    const std::string text = std::string(f.function) + " : FT_IO_ERROR (Sta=4)";
    Show();
    if (f.phase == Phase::Open) {
        if (f.when != When::First) {  // a later call: in an Open after one that worked
            OpenAndRun();
            CloseAndCheckReleased();
        }
        Arm(f.when == When::FromThenOn);
        ExpectFailingOpen(text);
        if (f.when == When::FromThenOn) {
            ExpectFailingOpen(text);
            Heal();
        }
    } else {
        OpenAndRun();
        if (f.when != When::First) {
            ASSERT_TRUE(WaitForTicks(3));
        }
        const int closes = CallsOf("FT_Close");
        Arm(f.when == When::FromThenOn);
        ExpectFailingTick(text);
        EXPECT_EQ(CallsOf("FT_Close"), closes + 1);
        if (f.when == When::FromThenOn) {
            // Still failing: the next Open stops in its sync, which needs the same call.
            ExpectFailingOpen(text);
            Heal();
        }
    }
    OpenAndRun();
    CloseAndCheckReleased();
}

std::vector<Fault> AllFaults()
{
    struct Call {
        Phase phase;
        const char* function;
        bool keepsDeviceOpen;
    };
    const Call calls[] = {
        {Phase::Open, "FT_OpenEx", false},
        {Phase::Open, "FT_ResetDevice", true},
        {Phase::Open, "FT_SetLatencyTimer", true},
        {Phase::Open, "FT_SetBitMode", true},
        {Phase::Open, "FT_Purge", true},
        {Phase::Open, "FT_SetTimeouts", true},
        {Phase::Open, "FT_Write", true},
        {Phase::Open, "FT_GetQueueStatus", true},
        {Phase::Open, "FT_Read", true},
        {Phase::Cycle, "FT_Write", true},
        {Phase::Cycle, "FT_GetQueueStatus", true},
        {Phase::Cycle, "FT_Read", true},
    };
    std::vector<Fault> faults;
    for (const Call& call : calls)
        for (When when : {When::First, When::Later, When::FromThenOn})
            faults.push_back({call.phase, call.function, when, call.keepsDeviceOpen});
    return faults;
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultMatrix, ::testing::ValuesIn(AllFaults()), NameOf);

}  // namespace

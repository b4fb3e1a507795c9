// The main dialog's logic on the fake window and the recording driver: Open, the cycle, Close,
// the sync fault and the driver's failures, with what shows while a message is up.
#include "DialogFixture.h"
#include "res/StringTable.h"
#include "tests/support/RecordingDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Plays a user at the main dialog and compares three things: the calls the recording driver saw,
// the messages shown, and the enabled state of the controls. SetUp scripts the driver before Show,
// because Show already lists the devices. Failures are armed just before the step they should hit,
// so the earlier steps succeed. NoteWhileShown hooks the message box and takes a snapshot during
// each message, since the state after the click no longer tells what was true then.
class MainDialog : public CDialogOnFakeWindow {
protected:
    void SetUp() override
    {
        // Listed out of alphabetical order, so the tests can tell the list's order from the
        // driver's.
        m_driver.devices = {{"FT232H B", "FT0002"}, {"FT232H A", "FT0001"}};
        // These bytes come back as the low and high pin levels in the first tick.
        m_driver.AnswerLikeMpsse(0x5A, 0xC3);
    }

    // What the program looked like while each message was up.
    struct WhileShown {
        std::string text;
        int waitCursor;
        bool cycleTimer;
        bool deviceOpen;
        ControlStates states;
    };
    void NoteWhileShown()
    {
        // Stores values, not references, so later changes to the window or the dialog leave the
        // snapshot as it was.
        m_box.whileShown = [this](const std::string& text) {
            m_shown.push_back({text, m_platform.waitCursor, m_window->TimerRunning(CPinvaneDlg::kCycleTimer),
                               m_dlg.m_device.IsOpen(), States()});
        };
    }

    // Declared before the scope that installs it, so it exists first and is destroyed last.
    CRecordingDriver m_driver;
    CScopedFtDriver m_useDriver{m_driver};
    std::vector<WhileShown> m_shown;
};

TEST_F(MainDialog, OpenRunsTheCycleAndCloseStopsIt)
{
    Show();
    EXPECT_EQ(States(), kClosedState);
    EXPECT_EQ(m_window->Items(IDC_DEVICE_COMBO), (std::vector<std::string>{"FT232H A", "FT232H B"}));
    EXPECT_EQ(m_window->SystemMenu(),
              (std::vector<std::string>{"-", "&Pin functions...", LoadResString(IDS_ABOUTBOX), "&Rescan devices\tF5"}));
    EXPECT_TRUE(m_window->SystemMenuItemEnabled(IDM_RESCAN));

    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_TRUE(m_box.shown.empty());
    EXPECT_EQ(States(), kRunningState);
    EXPECT_FALSE(m_window->SystemMenuItemEnabled(IDM_RESCAN)) << "the list is read again only while closed";
    EXPECT_EQ(m_platform.waitCursor, 0);
    EXPECT_EQ(m_window->TimerPeriod(CPinvaneDlg::kCycleTimer), 50u);
    ASSERT_EQ(m_driver.Count("FT_OpenEx"), 1);
    // The listing done by Show is recorded ahead of everything that Open calls.
    EXPECT_EQ(m_driver.calls.front().function, "FT_ListDevices");

    // The first tick drives what the boxes show (all inputs, low) and shows what it read.
    Tick();
    // The bytes are the MPSSE command, the pin values and the directions, where a 1 bit is an
    // output.
    EXPECT_EQ(m_driver.LastWrite(0x80), (std::vector<std::uint8_t>{0x80, 0x00, 0x00}));
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x5A);
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOH_DATA0), 0xC3);

    // Outputs chosen by the user drive the level read on the tick before.
    m_window->Click(IDC_GPIOL_DIR0);
    // The eighth box of the high direction group is bit 7, hence the direction 0x80 below; the
    // first low one is bit 0, hence 0x01.
    m_window->Click(IDC_GPIOH_DIR0 + 7);
    Tick();
    // 0x5A was read by the first tick and shown in the data boxes, and this tick sends it back as
    // the value to drive.
    EXPECT_EQ(m_driver.LastWrite(0x80), (std::vector<std::uint8_t>{0x80, 0x5A, 0x01}));
    EXPECT_EQ(m_driver.LastWrite(0x82), (std::vector<std::uint8_t>{0x82, 0xC3, 0x80}));

    m_window->Click(IDC_CLOSE_BUTTON);
    EXPECT_EQ(States(), kClosedState);
    EXPECT_FALSE(m_dlg.m_device.IsOpen());
    EXPECT_FALSE(m_window->TimerRunning(CPinvaneDlg::kCycleTimer));
    EXPECT_EQ(m_driver.Count("FT_Close"), 1);
    // The boxes keep their states through Close.
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DIR0), 0x01);
    EXPECT_EQ(m_dlg.GetCheckByte(IDC_GPIOL_DATA0), 0x5A);
}

TEST_F(MainDialog, OpenTakesTheSelectedDevice)
{
    Show();
    // B is second in the sorted list but first in the driver's, so opening by list position would
    // pick the wrong device.
    ASSERT_TRUE(m_window->Select(IDC_DEVICE_COMBO, "FT232H B"));
    m_window->Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_driver.Count("FT_OpenEx"), 1);
    // The count asserted above guarantees a match, so the iterator can be dereferenced.
    const auto open = std::find_if(m_driver.calls.begin(), m_driver.calls.end(),
                                   [](const RecordedCall& call) { return call.function == "FT_OpenEx"; });
    // The device is opened by its description, not by its serial FT0002.
    EXPECT_EQ(std::string(open->bytes.begin(), open->bytes.end()), "FT232H B");
}

TEST_F(MainDialog, SyncFaultShowsUnderTheWaitCursorAndLeavesTheChannelOpen)
{
    m_driver.OnWrite({});  // the engine never answers
    Show();
    NoteWhileShown();
    m_window->Click(IDC_OPEN_BUTTON);

    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, "MPSSE sync fault.");
    EXPECT_EQ(m_box.shown[0].type, kMessageBoxOk);
    // Depth 1 during the message and 0 after it show that the wait cursor is ended once the
    // message has gone.
    EXPECT_EQ(m_shown[0].waitCursor, 1);
    EXPECT_EQ(m_platform.waitCursor, 0);
    // Idle differs from closed: the channel is open without a cycle, and only Close gives it back.
    EXPECT_EQ(States(), kIdleState);
    EXPECT_TRUE(m_dlg.m_device.IsOpen());
    EXPECT_FALSE(m_window->TimerRunning(CPinvaneDlg::kCycleTimer));

    m_window->Click(IDC_CLOSE_BUTTON);
    EXPECT_EQ(States(), kClosedState);
    EXPECT_EQ(m_driver.Count("FT_Close"), 1);
}

TEST_F(MainDialog, OpenFailuresShowOnceWithoutTheWaitCursor)
{
    struct Case {
        const char* function;
        FT_STATUS status;
        const char* text;
        bool staysOpen;
    };
    // A failing FT_OpenEx leaves nothing to close. The other two fail after the channel has
    // opened, so it stays open until the user closes it.
    const Case cases[] = {
        {"FT_OpenEx", FT_DEVICE_NOT_FOUND, "FT_OpenEx : FT_DEVICE_NOT_FOUND (Sta=2)", false},
        {"FT_SetBitMode", FT_IO_ERROR, "FT_SetBitMode : FT_IO_ERROR (Sta=4)", true},
        {"FT_GetQueueStatus", FT_IO_ERROR, "FT_GetQueueStatus : FT_IO_ERROR (Sta=4)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The driver and the dialog are shared by the cases, so the records are emptied to make
        // the counts below belong to one case.
        m_driver.calls.clear();
        m_shown.clear();
        Show();
        NoteWhileShown();
        // Armed after Show, so that only Open can meet the failure.
        m_driver.Fail(c.function, c.status);
        m_window->Click(IDC_OPEN_BUTTON);

        ASSERT_EQ(m_shown.size(), 1u);
        EXPECT_EQ(m_shown[0].text, c.text);
        EXPECT_EQ(m_shown[0].waitCursor, 0);
        EXPECT_EQ(m_platform.waitCursor, 0);
        EXPECT_EQ(m_dlg.m_device.IsOpen(), c.staysOpen);
        EXPECT_EQ(States(), c.staysOpen ? kIdleState : kClosedState);
        EXPECT_FALSE(m_window->TimerRunning(CPinvaneDlg::kCycleTimer));

        // In the first case the button is disabled and the click is ignored, which is why no
        // FT_Close is expected there.
        m_window->Click(IDC_CLOSE_BUTTON);
        EXPECT_EQ(States(), kClosedState);
        EXPECT_EQ(m_driver.Count("FT_Close"), c.staysOpen ? 1 : 0);
    }
}

TEST_F(MainDialog, ACycleFailureStopsTheCycleBeforeItShowsAndOpenWorksAgain)
{
    Show();
    NoteWhileShown();
    m_window->Click(IDC_OPEN_BUTTON);
    Tick();
    m_driver.Fail("FT_Write", FT_IO_ERROR);
    Tick();

    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, "FT_Write : FT_IO_ERROR (Sta=4)");
    // A modal message box keeps dispatching timer messages, so a timer still running would start
    // another cycle while the failure is on screen.
    EXPECT_FALSE(m_shown[0].cycleTimer);
    EXPECT_FALSE(m_shown[0].deviceOpen);
    EXPECT_EQ(m_shown[0].states, kClosedState);
    EXPECT_EQ(m_dlg.m_bRunning, 0);

    // The failure was one call's: the next Open runs the cycle again.
    m_window->Click(IDC_OPEN_BUTTON);
    EXPECT_EQ(States(), kRunningState);
    // Earlier cycles are in the count too, so the test compares the difference.
    const int before = m_driver.Exchanges();
    Tick();
    EXPECT_EQ(m_driver.Exchanges(), before + 1);
    EXPECT_EQ(m_shown.size(), 1u);
}

TEST_F(MainDialog, ATimerOtherThanTheCyclesExchangesNothing)
{
    Show();
    m_window->Click(IDC_OPEN_BUTTON);
    // The timer has to run, or Fire would return without reaching the dialog and the test would
    // prove nothing.
    m_window->SetTimer(7, 5);
    const std::size_t calls = m_driver.calls.size();
    m_window->Fire(7);
    EXPECT_EQ(m_driver.calls.size(), calls);
}

// A message box can throw (out of memory, a toolkit's own failure). The failure it was showing
// must still be deleted: the sanitizer build's leak check fails this test otherwise.
TEST_F(MainDialog, AFailureIsDeletedWhenItsMessageBoxThrows)
{
    struct Case {
        const char* path;
        const char* function;
        int nth;
    };
    const Case cases[] = {{"listing", "FT_ListDevices", 1}, {"open", "FT_SetBitMode", 1}, {"cycle", "FT_Read", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case gets its own pair, as the exception leaves a dialog halfway through its work.
        // The window comes second, so it is destroyed first and detaches from a live dialog.
        CPinvaneDlg dlg;
        CFakeWindow window(*FindDialogTemplate(IDD_PINVANE_DIALOG), dlg);
        m_box.whileShown = [](const std::string&) { throw std::runtime_error("the box failed"); };
        const std::string path = c.path;
        if (path == "listing") {
            // Initialize does the listing, so this failure must be armed before it; the other two
            // are armed after it.
            m_driver.Fail(c.function, FT_IO_ERROR, c.nth);
            EXPECT_THROW(window.Initialize(), std::runtime_error);
            continue;
        }
        window.Initialize();
        if (path == "cycle") {
            window.Click(IDC_OPEN_BUTTON);
            ASSERT_TRUE(window.TimerRunning(CPinvaneDlg::kCycleTimer));
            // Armed only once Open has succeeded, so the failing read belongs to the cycle.
            m_driver.Fail(c.function, FT_IO_ERROR, c.nth);
            EXPECT_THROW(window.Fire(CPinvaneDlg::kCycleTimer), std::runtime_error);
        } else {
            m_driver.Fail(c.function, FT_IO_ERROR, c.nth);
            EXPECT_THROW(window.Click(IDC_OPEN_BUTTON), std::runtime_error);
        }
    }
    // The box belongs to the fixture and outlives the loop; a message during teardown must not
    // throw.
    m_box.whileShown = nullptr;
}

}  // namespace

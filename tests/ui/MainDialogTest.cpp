// The main dialog's states and transitions, driven by clicks on its real window.
#include "SystemMenuReader.h"
#include "UiTestSupport.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QtTest/QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Puts the main dialog through its three control states, closed, open but idle, and running, with
// a recording driver answering in place of a device. Clicks on Open and Close start the
// transitions, the dialog's own timer then runs the exchanges, and the tests compare the recorded
// calls, the check boxes and the message boxes. SetUp gives the driver its device and pin levels
// before any window is shown, so a test that wants a fault arms the driver before the click or
// tick that is to meet it. The last tests look at what the dialog adds to its system menu for
// different string tables.
class MainDialog : public CDialogTest {
protected:
    void SetUp() override
    {
        m_driver.devices = {{"FT232H A", "FT0001"}};
        // 0x5A is the low port's level and 0xC3 the high port's; being different, they give away a
        // mix-up of the two ports.
        m_driver.AnswerLikeMpsse(0x5A, 0xC3);
    }
    // Lets a CBoxAnswerer read the controls while a message is still up; a call of States() after
    // the click would see no more than the final state. The function holds this, so it must not be
    // used after the fixture is gone.
    std::function<ControlStates()> Snapshot()
    {
        return [this] { return States(); };
    }
};

TEST_F(MainDialog, StartsClosedWithFocusOnOpen)
{
    Show();
    EXPECT_EQ(States(), kClosedState);
    EXPECT_EQ(QApplication::focusWidget(), Button(IDC_OPEN_BUTTON));
    EXPECT_FALSE(m_dlg->m_device.IsOpen());
}

TEST_F(MainDialog, OpenRunsTheCycleAndCloseStopsIt)
{
    Show();
    CBoxAnswerer answerer;
    ClickOpen(&answerer);
    EXPECT_TRUE(answerer.boxes.empty());
    // The sync's two bytes, each alone.
    const std::vector<std::uint8_t> wire = m_driver.Wire();
    // Ends the test when fewer than two bytes went out, because begin() + 2 would then lie past
    // the end.
    ASSERT_GE(wire.size(), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(wire.begin(), wire.begin() + 2), (std::vector<std::uint8_t>{0xAA, 0xAB}));
    EXPECT_EQ(States(), kRunningState);
    EXPECT_EQ(m_dlg->m_bRunning, 1);
    ASSERT_TRUE(WaitForTicks(2));

    // The Data boxes show the levels read: 0x5A low, 0xC3 high.
    EXPECT_EQ(m_dlg->GetCheckByte(IDC_GPIOL_DATA0), 0x5A);
    EXPECT_EQ(m_dlg->GetCheckByte(IDC_GPIOH_DATA0), 0xC3);
    // 0x5A is 0101 1010 in binary: bit 1 is set and bit 0 clear, so box n after DATA0 must stand
    // for bit n, counted from the lowest.
    EXPECT_TRUE(Check(IDC_GPIOL_DATA0 + 1)->isChecked());
    EXPECT_FALSE(Check(IDC_GPIOL_DATA0)->isChecked());

    ClickClose();
    EXPECT_EQ(States(), kClosedState);
    EXPECT_FALSE(m_dlg->m_device.IsOpen());
    // The count is taken once the dialog is closed; a timer still running would raise it during
    // the wait.
    const int after = m_driver.Exchanges();
    QTest::qWait(150);
    EXPECT_EQ(m_driver.Exchanges(), after) << "the cycle went on after Close";
    // The boxes keep their states through Close.
    EXPECT_EQ(m_dlg->GetCheckByte(IDC_GPIOL_DATA0), 0x5A);
}

TEST_F(MainDialog, TickDrivesWhatTheBoxesShowAndPartialCountsAsOne)
{
    Show();
    ClickOpen();
    ASSERT_TRUE(WaitForTicks(1));
    // User clicks: GPIOL Dir bit 0 and GPIOH Dir bit 7 become outputs.
    QTest::mouseClick(Check(IDC_GPIOL_DIR0), Qt::LeftButton);
    QTest::mouseClick(Check(IDC_GPIOH_DIR0 + 7), Qt::LeftButton);
    // A third state, which only the program can set, still counts as 1.
    Check(IDC_GPIOL_DIR0 + 3)->setCheckState(Qt::PartiallyChecked);
    ASSERT_TRUE(WaitForTicks(2));

    // The data driven is the level read on the tick before.
    EXPECT_EQ(m_driver.LastWrite(0x80), (std::vector<std::uint8_t>{0x80, 0x5A, 0x09}));
    // Bit 7 alone gives 0x80 as the mask. The leading 0x82 is the command that sets the high port,
    // as 0x80 is for the low one.
    EXPECT_EQ(m_driver.LastWrite(0x82), (std::vector<std::uint8_t>{0x82, 0xC3, 0x80}));
}

// A pin box has no text; a click anywhere in its rectangle toggles it, one beside it does not.
TEST_F(MainDialog, ClickAnywhereInAPinBoxTogglesIt)
{
    Show();
    ClickOpen();
    QCheckBox* box = Check(IDC_GPIOL_DIR0 + 5);
    const QRect r = box->rect();
    // QRect counts right() and bottom() as the last pixels inside, so the corner points still
    // belong to the box.
    const QPoint inside[] = {r.topLeft(), r.center(), r.bottomRight(), QPoint(r.right(), r.center().y())};
    for (const QPoint& at : inside) {
        // Read anew for each point, since every click that works flips the state the next one
        // starts from.
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_NE(box->isChecked(), before) << "click at " << at.x() << "," << at.y() << " of " << r.width() << "x" << r.height();
    }
    const bool before = box->isChecked();
    // right() is the last column of the box, so + 2 leaves one column of gap. The point is turned
    // into window coordinates because it lies outside the box.
    const QPoint beside = box->mapTo(m_window.get(), QPoint(r.right() + 2, r.center().y()));
    QWidget* under = m_window->childAt(beside);
    // QTest sends the click straight to the widget it is given, so the test must find out for
    // itself what lies under the point; childAt gives null where there is nothing but the window.
    QWidget* target = under != nullptr ? under : m_window.get();
    ASSERT_NE(target, box);
    // The point goes back from window coordinates into those of the widget that gets the click.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(m_window.get(), beside));
    EXPECT_EQ(box->isChecked(), before);
}

TEST_F(MainDialog, TheFastExchangeTicksInOneWriteAndShowsWhatItReads)
{
    Show();
    // Set before Open because the mode changes the sync as well: the wire begins 0xAA 0x87 0xAB
    // 0x87 here, but 0xAA 0xAB without it.
    m_dlg->UseFastExchange(true);
    ClickOpen();
    QTest::mouseClick(Check(IDC_GPIOL_DIR0), Qt::LeftButton);
    // Calls before this index belong to Open and stay out of the checks on the cycle's own calls.
    const std::size_t from = m_driver.calls.size();
    ASSERT_TRUE(WaitForTicks(2));

    std::vector<std::vector<std::uint8_t>> writes;
    for (std::size_t i = from; i < m_driver.calls.size(); ++i) {
        if (m_driver.calls[i].function == "FT_Write")
            writes.push_back(m_driver.calls[i].bytes);
        EXPECT_NE(m_driver.calls[i].function, "FT_GetQueueStatus") << "the batched read does not poll";
    }
    ASSERT_GE(writes.size(), 2u);
    // One write holds the whole tick: low port level 0x5A with direction 0x01, high port level
    // 0xC3 with direction 0x00, the two read commands 0x81 and 0x83, and 0x87 to have the answer
    // sent at once.
    EXPECT_EQ(writes.back(), (std::vector<std::uint8_t>{0x80, 0x5A, 0x01, 0x82, 0xC3, 0x00, 0x81, 0x83, 0x87}));
    // Open's sync sent Send Immediate after each of its bytes.
    const std::vector<std::uint8_t> wire = m_driver.Wire();
    EXPECT_EQ(std::vector<std::uint8_t>(wire.begin(), wire.begin() + 4), (std::vector<std::uint8_t>{0xAA, 0x87, 0xAB, 0x87}));
    EXPECT_EQ(m_dlg->GetCheckByte(IDC_GPIOL_DATA0), 0x5A);
    EXPECT_EQ(m_dlg->GetCheckByte(IDC_GPIOH_DATA0), 0xC3);
}

TEST_F(MainDialog, OutsideLevelTurnsTheBoxAndIsDrivenNext)
{
    Show();
    ClickOpen();
    // The first tick brings 0x5A into the Data boxes; without it bit 1 might not yet be checked,
    // and the output would not start high.
    ASSERT_TRUE(WaitForTicks(1));
    QTest::mouseClick(Check(IDC_GPIOL_DIR0 + 1), Qt::LeftButton);  // bit 1 is an output, driven high
    // Something outside pulls bit 1 low.
    m_driver.AnswerLikeMpsse(0x58, 0xC3);
    // 0x58 is 0x5A with bit 1 cleared, so this one box has to turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Check(IDC_GPIOL_DATA0 + 1)->isChecked(); }, 10000));
    // The box turned from what a tick read; the write that drives the new level comes with a later
    // tick.
    ASSERT_TRUE(WaitForTicks(1));
    const std::vector<std::uint8_t> low = m_driver.LastWrite(0x80);
    // Keeps low[1] within bounds should no such write have been recorded.
    ASSERT_EQ(low.size(), 3u);
    EXPECT_EQ(low[1], 0x58);
}

TEST_F(MainDialog, SyncFaultLeavesTheChannelOpenIdle)
{
    // Takes the place of the answers given in SetUp. The open calls still succeed, so the sync
    // alone fails.
    m_driver.OnWrite({});  // the engine never answers
    Show();
    CBoxAnswerer answerer(Snapshot());
    ClickOpen(&answerer);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    const ShownBox& box = answerer.boxes[0];
    EXPECT_EQ(box.text, "MPSSE sync fault.");
    EXPECT_EQ(box.caption, QApplication::applicationName());
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_TRUE(box.waitCursor) << "the sync fault shows while the wait cursor is on";
    // The cursor was still on while the message showed, but it must be gone once Open returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    EXPECT_EQ(States(), kIdleState);
    // Idle means just this: the channel is held but no cycle runs, and Close is the way out.
    EXPECT_TRUE(m_dlg->m_device.IsOpen());
    EXPECT_EQ(m_dlg->m_bRunning, 0);

    ClickClose();
    EXPECT_EQ(States(), kClosedState);
    EXPECT_FALSE(m_dlg->m_device.IsOpen());
}

// One driver call that fails during Open, and what the user must then see. The message text is
// compared in full, and staysOpen picks the idle or the closed state as the expected end.
struct OpenFailure {
    const char* function;
    FT_STATUS status;
    // Counted from 1: with 2, the first call of the function succeeds and the second fails.
    int nth;
    const char* text;
    bool staysOpen;
};

class FailingOpen : public MainDialog, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(FailingOpen, ShowsTheFailureAfterTheWaitCursor)
{
    const OpenFailure& f = GetParam();
    m_driver.Fail(f.function, f.status, f.nth);
    Show();
    CBoxAnswerer answerer(Snapshot());
    ClickOpen(&answerer);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, f.text);
    EXPECT_EQ(answerer.boxes[0].caption, QApplication::applicationName());
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
    // Unlike the sync fault, these failures are reported after the wait cursor has been taken off.
    EXPECT_FALSE(answerer.boxes[0].waitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_dlg->m_device.IsOpen(), f.staysOpen);
    EXPECT_EQ(States(), f.staysOpen ? kIdleState : kClosedState);
    EXPECT_EQ(m_dlg->m_bRunning, 0);
    // A channel left open by the failure must still close normally on the next click.
    if (f.staysOpen) {
        ClickClose();
        EXPECT_EQ(States(), kClosedState);
    }
}

// FT_OpenEx fails before there is a channel, so that case ends closed, while the other two fail on
// an open one. The function name becomes part of the test name, and GoogleTest wants those unique:
// a second case for the same function would need another name.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailingOpen,
    ::testing::Values(OpenFailure{"FT_OpenEx", FT_DEVICE_NOT_FOUND, 1, "FT_OpenEx : FT_DEVICE_NOT_FOUND (Sta=2)", false},
                      OpenFailure{"FT_SetBitMode", FT_IO_ERROR, 2, "FT_SetBitMode : FT_IO_ERROR (Sta=4)", true},
                      OpenFailure{"FT_GetQueueStatus", FT_IO_ERROR, 1, "FT_GetQueueStatus : FT_IO_ERROR (Sta=4)", true}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.function); });

TEST_F(MainDialog, FailingTickClosesBeforeItsMessage)
{
    Show();
    ClickOpen();
    ASSERT_TRUE(WaitForTicks(1));
    CBoxAnswerer answerer(Snapshot());
    // Armed after the first good tick, so the failure comes from the timer and not from within
    // Open.
    m_driver.Fail("FT_Read", FT_IO_ERROR, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 10000));
    EXPECT_EQ(answerer.boxes[0].text, "FT_Read : FT_IO_ERROR (Sta=4)");
    EXPECT_EQ(answerer.boxes[0].states, kClosedState) << "the controls must be closed when the message shows";
    EXPECT_EQ(States(), kClosedState);
    EXPECT_FALSE(m_dlg->m_device.IsOpen());
    const int after = m_driver.Exchanges();
    // Time enough for a surviving timer or a second message to show itself.
    QTest::qWait(150);
    EXPECT_EQ(m_driver.Exchanges(), after);
    EXPECT_EQ(answerer.boxes.size(), 1u);
}

TEST_F(MainDialog, RefusedCloseStaysOpenIdleWithoutMessage)
{
    Show();
    ClickOpen();
    m_driver.Fail("FT_Close", FT_IO_ERROR, 1);
    CBoxAnswerer answerer;
    ClickClose();
    EXPECT_TRUE(answerer.boxes.empty());
    // The cycle stops even though the close was refused, so the dialog ends idle and not running.
    EXPECT_EQ(States(), kIdleState);
    EXPECT_EQ(m_dlg->m_bRunning, 0);
    ClickClose();  // the second try succeeds
    EXPECT_EQ(States(), kClosedState);
}

TEST_F(MainDialog, RefusedCloseAfterFailingTickShowsOnlyTheTickFailure)
{
    Show();
    ClickOpen();
    ASSERT_TRUE(WaitForTicks(1));
    CBoxAnswerer answerer(Snapshot());
    // Both failures are armed before the event loop runs again: the write breaks the tick, and the
    // close that follows it is refused.
    m_driver.Fail("FT_Close", FT_IO_ERROR, 1);
    m_driver.Fail("FT_Write", FT_IO_ERROR, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 10000));
    QTest::qWait(100);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "FT_Write : FT_IO_ERROR (Sta=4)");
    // The refused close leaves the channel open, so the controls are idle here, where a close that
    // works gives the closed state.
    EXPECT_EQ(answerer.boxes[0].states, kIdleState);
    EXPECT_EQ(States(), kIdleState);
    EXPECT_TRUE(m_dlg->m_device.IsOpen());
}

TEST_F(MainDialog, OtherTimersAndIdleTicksChangeNothing)
{
    m_driver.OnWrite({});
    Show();
    ClickOpen();  // sync fault: open, idle
    ASSERT_EQ(States(), kIdleState);
    const std::size_t calls = m_driver.calls.size();
    // Timer 1 while the cycle is off, and a timer of another id.
    m_window->SetTimer(1, 5);
    m_window->SetTimer(7, 5);
    QTest::qWait(100);
    m_window->KillTimer(1);
    m_window->KillTimer(7);
    // Counts calls of every kind, so even a lone status query from an idle tick would fail the
    // test.
    EXPECT_EQ(m_driver.calls.size(), calls);
    EXPECT_EQ(States(), kIdleState);
}

TEST_F(MainDialog, OtherTimerWhileRunningExchangesNothing)
{
    Show();
    ClickOpen();
    ASSERT_TRUE(WaitForTicks(1));
    // The cycle's own timer stopped, the cycle still on: only timer 7 fires now.
    m_window->KillTimer(CPinvaneDlg::kCycleTimer);
    // Stopping the timer leaves the running flag set, so nothing but the timer's id can keep
    // OnTimer from an exchange below.
    ASSERT_EQ(m_dlg->m_bRunning, 1);
    const std::size_t calls = m_driver.calls.size();
    m_window->SetTimer(7, 5);
    QTest::qWait(100);
    m_window->KillTimer(7);
    // The handler is also called directly, with an id that belongs to no timer set here.
    m_dlg->OnTimer(0);
    EXPECT_EQ(m_driver.calls.size(), calls) << "a timer other than the cycle's ran an exchange";
    EXPECT_EQ(States(), kRunningState);

    // The cycle itself goes on once its timer runs again.
    m_window->SetTimer(CPinvaneDlg::kCycleTimer, CPinvaneDlg::kCyclePeriodMs);
    EXPECT_TRUE(WaitForTicks(1));
}

TEST_F(MainDialog, ChecksSurviveCloseAndDriveTheNextOpen)
{
    Show();
    ClickOpen();
    ASSERT_TRUE(WaitForTicks(1));
    QTest::mouseClick(Check(IDC_GPIOH_DIR0 + 2), Qt::LeftButton);
    ClickClose();
    EXPECT_TRUE(Check(IDC_GPIOH_DIR0 + 2)->isChecked());
    // Forgets the first session, so that the search below finds the first high port write of the
    // second Open.
    m_driver.calls.clear();
    ClickOpen();
    ASSERT_TRUE(WaitForTicks(1));
    // Looks for the first such write and not the last: the kept checks must count from the start
    // of the new session.
    auto first = std::find_if(m_driver.calls.begin(), m_driver.calls.end(),
                              [](const RecordedCall& c) { return c.function == "FT_Write" && c.bytes[0] == 0x82; });
    ASSERT_NE(first, m_driver.calls.end());
    // Direction box 2 gives 1 << 2 = 0x04, and 0xC3 is the level the Data boxes kept from before
    // Close.
    EXPECT_EQ(first->bytes, (std::vector<std::uint8_t>{0x82, 0xC3, 0x04}));
}

// The About item comes from string 101: after a separator and "Pin functions", the item, or no
// item when the string is empty or missing; "Rescan devices" follows either way.
struct MenuCase {
    const char* name;
    StringTable table;           // null: the program's own
    std::vector<QString> items;  // "-" for a separator
};

class SystemMenu : public CDialogTest, public ::testing::WithParamInterface<MenuCase> {
protected:
    // The string table outlives the window, so a table left in place would reach the tests that
    // run later.
    void TearDown() override { SetStringTable(nullptr); }
};

TEST_P(SystemMenu, HoldsTheAboutItemOnlyForANonEmptyStringAndTheRescanItem)
{
    // Must come before Show, so that the menu is built from this table.
    SetStringTable(GetParam().table);
    Show();
    std::vector<QString> items;
    for (const AddedMenuItem& item : AddedSystemMenuItems(*m_window)) {
        items.push_back(item.text);
        if (item.text != "-") {
            // The expected command follows from the start of the text. Whatever is neither Rescan
            // nor Pin counts as the About item, which covers both the Japanese text and "About"; a
            // separator's command is not compared.
            const unsigned command = item.text.startsWith("&Rescan") ? IDM_RESCAN
                                     : item.text.startsWith("&Pin")  ? IDM_PIN_FUNCTIONS
                                                                     : IDM_ABOUTBOX;
            EXPECT_EQ(item.command, command) << item.text.toStdString();
        }
    }
    EXPECT_EQ(items, GetParam().items);
}

// "Other" answers for the About string alone and "Empty" for none, yet the Pin and Rescan texts
// are expected unchanged: they must not depend on the table.
INSTANTIATE_TEST_SUITE_P(
    String101, SystemMenu,
    ::testing::Values(
        MenuCase{"Program", nullptr, {"-", "&Pin functions...", "バージョン情報 Pinvane(&A)...", "&Rescan devices\tF5"}},
        MenuCase{"Other",
                 [](int id) { return id == IDS_ABOUTBOX ? std::string("About") : std::string(); },
                 {"-", "&Pin functions...", "About", "&Rescan devices\tF5"}},
        MenuCase{"Empty", [](int) { return std::string(); }, {"-", "&Pin functions...", "&Rescan devices\tF5"}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

}  // namespace

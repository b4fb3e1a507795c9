// The list following the simulated chip's plug events through the device watch on the window's
// event loop: a board that arrives, the selection kept by serial number, nothing listed while a
// device is open, and the line under an empty list.
#include "UiTestSupport.h"
#include "driver/DeviceWatch.h"
#include "sim/Bench.h"
#include "ui/qt/QtDeviceWatcher.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class Watch : public ::testing::Test {
protected:
    void Show()
    {
        m_dlg = std::make_unique<CPinvaneDlg>();
        m_watch = CreateDeviceWatch();
        m_watcher = std::make_unique<CQtDeviceWatcher>(
            *m_watch, [this] { m_dlg->OnDevicesChanged(); }, [this] { return !m_dlg->m_device.IsOpen(); });
        m_window = std::make_unique<CQtDialogWindow>(*FindDialogTemplate(IDD_PINVANE_DIALOG), *m_dlg, nullptr);
        m_window->Initialize();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    ~Watch() override
    {
        m_window.reset();
        m_watcher.reset();
        m_dlg.reset();
    }
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(m_window->Control(IDC_DEVICE_COMBO)); }
    QString Status() const { return qobject_cast<QLabel*>(m_window->Control(IDC_DEVICE_STATUS))->text(); }
    bool WaitForCount(int count)
    {
        return QTest::qWaitFor([&] { return Combo()->count() == count; }, 5000);
    }

    CVirtualClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    std::unique_ptr<sim::CSimDriver> m_sim = sim::Bench()
                                                 .Ft232h("Zeta board", "Z1")
                                                 .Loopback()
                                                 .UnplugAtMs(9000)
                                                 .Ft232h("Alpha board", "A1")
                                                 .Loopback()
                                                 .PlugAtMs(1000)
                                                 .UnplugAtMs(5000)
                                                 .Build();
    CScopedFtDriver m_scopedDriver{*m_sim};
    std::unique_ptr<IDeviceWatch> m_watch;
    std::unique_ptr<CQtDeviceWatcher> m_watcher;
    std::unique_ptr<CPinvaneDlg> m_dlg;
    std::unique_ptr<CQtDialogWindow> m_window;
};

TEST_F(Watch, TheListFollowsPlugEventsAndKeepsTheSelection)
{
    Show();
    ASSERT_EQ(Combo()->count(), 1);
    EXPECT_EQ(Combo()->currentText(), "Zeta board");

    // A board that sorts first arrives: listed, and the selection stays on Zeta.
    m_clock.AdvanceMs(1000);
    ASSERT_TRUE(WaitForCount(2));
    EXPECT_EQ(Combo()->itemText(0), "Alpha board");
    EXPECT_EQ(Combo()->currentText(), "Zeta board");

    // While Zeta is open, Alpha leaves: the list stays; once Zeta is closed, it follows.
    m_dlg->OnOpenButton();
    ASSERT_EQ(m_dlg->m_bRunning, 1);
    m_clock.AdvanceMs(4000);
    QTest::qWait(3 * sim::CSimDriver::kWatchPeriodMs);
    EXPECT_EQ(Combo()->count(), 2);
    m_dlg->OnCloseButton();
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_EQ(Combo()->currentText(), "Zeta board");
    EXPECT_EQ(Status(), "");

    // The last one leaves: the line under the list says so.
    m_clock.AdvanceMs(4000);
    ASSERT_TRUE(WaitForCount(0));
    EXPECT_EQ(Status(), CPinvaneDlg::kNoDeviceLine);
    EXPECT_EQ(Combo()->currentIndex(), -1);
}

// A plug event while the list is dropped down: the open list keeps its rows, and takes the
// new one once it has closed.
TEST_F(Watch, APlugEventWhileTheListIsDroppedDownWaitsUntilItCloses)
{
    Show();
    ASSERT_EQ(Combo()->count(), 1);
    Combo()->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Combo()->view()->isVisible(); }, 5000));
    m_clock.AdvanceMs(1000);
    QTest::qWait(3 * sim::CSimDriver::kWatchPeriodMs);
    EXPECT_EQ(Combo()->count(), 1);
    Combo()->hidePopup();
    ASSERT_TRUE(WaitForCount(2));
    EXPECT_EQ(Combo()->currentText(), "Zeta board");
}

// The chosen board leaves: no other is selected in its place, Open waits for the user's
// choice, and the board is selected again when it comes back.
TEST_F(Watch, TheChosenBoardLeavingLeavesNoSelectionUntilItComesBack)
{
    std::unique_ptr<sim::CSimDriver> sim = sim::Bench().Ft232h("Zeta board", "Z1").Ft232h("Alpha board", "A1").Build();
    CScopedFtDriver scoped(*sim);
    Show();
    ASSERT_EQ(Combo()->count(), 2);
    Combo()->setCurrentIndex(1);
    ASSERT_EQ(Combo()->currentText(), "Zeta board");
    sim->Device(0).Unplug();
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_EQ(Combo()->currentIndex(), -1);
    EXPECT_FALSE(m_window->IsControlEnabled(IDC_OPEN_BUTTON));
    EXPECT_EQ(Status(), "Unplugged: Zeta board (Z1). Choose a device.");
    sim->Device(0).Replug();
    ASSERT_TRUE(WaitForCount(2));
    EXPECT_EQ(Combo()->currentText(), "Zeta board");
    EXPECT_TRUE(m_window->IsControlEnabled(IDC_OPEN_BUTTON));

    // The user's own choice, by the keyboard, is theirs: Open follows it.
    sim->Device(0).Unplug();
    ASSERT_TRUE(WaitForCount(1));
    Combo()->setFocus();
    QTest::keyClick(Combo(), Qt::Key_Down);
    EXPECT_EQ(Combo()->currentText(), "Alpha board");
    EXPECT_TRUE(m_window->IsControlEnabled(IDC_OPEN_BUTTON));
    m_window.reset();  // before this test's own driver goes
    m_watcher.reset();
}

}  // namespace

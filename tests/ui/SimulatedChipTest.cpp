// The dialog on the simulated chip: the pins go round the board's loopback, and a chip that
// leaves the bus mid-cycle.
#include "UiTestSupport.h"
#include "sim/Bench.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class SimulatedChip : public ::testing::Test {
protected:
    void Show()
    {
        m_dlg = std::make_unique<CPinvaneDlg>();
        m_window = std::make_unique<CQtDialogWindow>(*FindDialogTemplate(IDD_PINVANE_DIALOG), *m_dlg, nullptr);
        m_window->Initialize();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void Click(int id) { QTest::mouseClick(m_window->Control(id), Qt::LeftButton); }
    ~SimulatedChip() override
    {
        // The window was built on *m_dlg and must go before it. This body runs ahead of the
        // members' own destruction, so both end while the clock and the simulated driver still
        // exist.
        m_window.reset();
        m_dlg.reset();
    }

    // Declared first because m_scopedDriver binds to *m_sim. The list is sorted by description, so
    // "Another" comes ahead of "Sim loopback" and the chip built first is at index 1.
    std::unique_ptr<sim::CSimDriver> m_sim = sim::Bench().Ft232h("Sim loopback", "L1").Loopback().Ft232h("Another", "B1").Build();
    CScopedFtDriver m_scopedDriver{*m_sim};
    CVirtualClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CPinvaneDlg> m_dlg;
    std::unique_ptr<CQtDialogWindow> m_window;
};

TEST_F(SimulatedChip, LowGroupDrivesTheHighGroupThroughTheLoopback)
{
    Show();
    qobject_cast<QComboBox*>(m_window->Control(IDC_DEVICE_COMBO))->setCurrentIndex(1);  // "Sim loopback"
    CBoxAnswerer answerer;
    Click(IDC_OPEN_BUTTON);
    ASSERT_TRUE(answerer.boxes.empty()) << answerer.boxes[0].text.toStdString();
    ASSERT_EQ(m_dlg->m_bRunning, 1);

    // GPIOL all outputs; drive 1010 0101 by clicking the Data boxes of the bits that must differ.
    for (int i = 0; i < 8; ++i)
        Click(IDC_GPIOL_DIR0 + i);
    const std::uint8_t pattern = 0xA5;
    auto settled = [&] { return m_dlg->GetCheckByte(IDC_GPIOH_DATA0) == pattern; };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Clicking toggles a box, so only the bits that differ are clicked: with 0x0F showing,
            // 0x0F ^ 0xA5 is 0xAA, and bits 1, 3, 5 and 7 get a click. Once the low group matches,
            // later polls click nothing and just wait for the high group to follow.
            const std::uint8_t low = m_dlg->GetCheckByte(IDC_GPIOL_DATA0);
            for (int i = 0; i < 8; ++i)
                if (((low ^ pattern) >> i) & 1u)
                    Click(IDC_GPIOL_DATA0 + i);
            return settled();
        },
        10000));
    EXPECT_EQ(m_dlg->GetCheckByte(IDC_GPIOL_DATA0), pattern);
    EXPECT_TRUE(answerer.boxes.empty());
}

TEST_F(SimulatedChip, UnpluggedChipStopsTheCycleWithItsFailure)
{
    Show();
    qobject_cast<QComboBox*>(m_window->Control(IDC_DEVICE_COMBO))->setCurrentIndex(1);
    Click(IDC_OPEN_BUTTON);
    ASSERT_EQ(m_dlg->m_bRunning, 1);
    CBoxAnswerer answerer;
    // The chip goes while the cycle runs, so no click leads to the message: the next tick's write
    // fails, and the box names FT_Write.
    m_sim->FindDevice("Sim loopback")->Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 10000));
    EXPECT_EQ(answerer.boxes[0].text, "FT_Write : FT_IO_ERROR (Sta=4)");
    EXPECT_EQ(m_dlg->m_bRunning, 0);
    EXPECT_TRUE(m_window->IsControlEnabled(IDC_OPEN_BUTTON));
}

}  // namespace

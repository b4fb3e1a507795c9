// Outputs that read back other than they drive, on the simulated chip: the mark on the Data box,
// its tooltip and accessible text, held for two seconds of the virtual clock; and the recording
// of every Open, on disk after each Close. Cycles are run one at a time, the window's own timer
// stopped, so that the virtual clock alone says when they happen.
#include "UiTestSupport.h"
#include "record/VcdRecorder.h"
#include "sim/Bench.h"
#include "tests/support/ScratchPath.h"
#include "tests/support/VcdReader.h"
#include "ui/qt/PinMarkWidget.h"

#include <QImage>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class MismatchMark : public ::testing::Test {
protected:
    ~MismatchMark() override
    {
        m_window.reset();
        m_dlg.reset();
    }

    void Show()
    {
        m_dlg = std::make_unique<CPinvaneDlg>();
        m_dlg->m_pRecorder = m_recorder.get();
        m_window = std::make_unique<CQtDialogWindow>(*FindDialogTemplate(IDD_PINVANE_DIALOG), *m_dlg, nullptr);
        m_window->Initialize();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void Open(const QString& description)
    {
        auto* combo = qobject_cast<QComboBox*>(m_window->Control(IDC_DEVICE_COMBO));
        combo->setCurrentIndex(combo->findText(description));
        m_dlg->OnOpenButton();
        ASSERT_EQ(m_dlg->m_bRunning, 1);
        m_window->KillTimer(CPinvaneDlg::kCycleTimer);  // the test runs the cycles
    }
    void Tick(std::uint32_t afterMs = 50)
    {
        m_clock.AdvanceMs(afterMs);
        m_dlg->OnTimer(CPinvaneDlg::kCycleTimer);
    }
    void Set(int id, bool checked) { m_dlg->CheckDlgButton(id, checked ? kChecked : kUnchecked); }
    bool Checked(int id) const { return m_dlg->IsDlgButtonChecked(id) == kChecked; }

    // The mark on a box: its text, empty when there is none on show.
    QString MarkText(int id) const
    {
        const CPinMarkWidget* mark = m_window->MarkOf(id);
        return mark != nullptr && mark->isVisible() ? CPinMarkWidget::TextOf(mark->Mark()) : QString();
    }
    QAbstractButton* Box(int id) const { return qobject_cast<QAbstractButton*>(m_window->Control(id)); }
    int MarkedBoxes() const
    {
        int marked = 0;
        for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id)
            marked += MarkText(id).isEmpty() ? 0 : 1;
        return marked;
    }

    std::unique_ptr<sim::CSimDriver> m_sim = sim::Bench()
                                                 .Ft232h("Sim held", "H1")
                                                 .Hold("GPIOL0", sim::Low)
                                                 .Hold("GPIOH5", sim::High)
                                                 .Ft232h("Sim loopback", "L1")
                                                 .Loopback()
                                                 .Build();
    CScopedFtDriver m_scopedDriver{*m_sim};
    CVirtualClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CVcdRecorder> m_recorder;
    std::unique_ptr<CPinvaneDlg> m_dlg;
    std::unique_ptr<CQtDialogWindow> m_window;
};

TEST_F(MismatchMark, HeldOutputIsMarkedUntilTwoSecondsAfterTheHoldIsReleased)
{
    Show();
    Open("Sim held");
    Set(IDC_GPIOL_DIR0, true);
    Set(IDC_GPIOL_DATA0, true);
    Tick();
    // The box itself behaves as always: it shows the level read.
    EXPECT_FALSE(Checked(IDC_GPIOL_DATA0));
    EXPECT_TRUE(Checked(IDC_GPIOL_DIR0));
    EXPECT_EQ(MarkText(IDC_GPIOL_DATA0), "driven high, reads low");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->toolTip(), "driven high, reads low");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->accessibleDescription(), "driven high, reads low");
    EXPECT_EQ(MarkedBoxes(), 1);

    // The user keeps driving it high while it is held; then the hold goes.
    for (int k = 0; k < 5; ++k) {
        Set(IDC_GPIOL_DATA0, true);
        Tick();
    }
    const std::uint64_t lastSeen = m_clock.NowMicros();
    m_sim->FindDevice("Sim held")->Board().Release(0);
    Set(IDC_GPIOL_DATA0, true);
    Tick(1);
    EXPECT_TRUE(Checked(IDC_GPIOL_DATA0));  // reads high now
    Tick(1800);
    ASSERT_LT(m_clock.NowMicros() - lastSeen, CMismatchMarks::kHoldMicros);
    EXPECT_EQ(MarkText(IDC_GPIOL_DATA0), "driven high, reads low");
    Tick(200);
    ASSERT_GE(m_clock.NowMicros() - lastSeen, CMismatchMarks::kHoldMicros);
    EXPECT_EQ(MarkText(IDC_GPIOL_DATA0), "");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->toolTip(), "");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->accessibleDescription(), "");
}

TEST_F(MismatchMark, EachWayOfDifferingHasItsTextAndItsOwnSymbol)
{
    Show();
    Open("Sim held");
    // GPIOL0 held low, driven high; GPIOH5 held high, driven low.
    Set(IDC_GPIOL_DIR0, true);
    Set(IDC_GPIOL_DATA0, true);
    Set(IDC_GPIOH_DIR0 + 5, true);
    Set(IDC_GPIOH_DATA0 + 5, false);
    Tick();
    EXPECT_EQ(MarkText(IDC_GPIOL_DATA0), "driven high, reads low");
    EXPECT_EQ(MarkText(IDC_GPIOH_DATA0 + 5), "driven low, reads high");
    EXPECT_EQ(Box(IDC_GPIOH_DATA0 + 5)->accessibleDescription(), "driven low, reads high");
    EXPECT_EQ(MarkedBoxes(), 2);

    // Not by colour alone: a triangle pointing down (pulled low) or up (pulled high).
    auto inkInRow = [](const QImage& image, int y) {
        int ink = 0;
        for (int x = 0; x < image.width(); ++x)
            ink += qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 120 ? 1 : 0;
        return ink;
    };
    const QImage down = m_window->MarkOf(IDC_GPIOL_DATA0)->grab().toImage();
    const QImage up = m_window->MarkOf(IDC_GPIOH_DATA0 + 5)->grab().toImage();
    ASSERT_GE(down.height(), 6);
    EXPECT_GT(inkInRow(down, 1), inkInRow(down, down.height() - 2));
    EXPECT_LT(inkInRow(up, 1), inkInRow(up, up.height() - 2));
}

TEST_F(MismatchMark, OutputsLoopedToEachOtherDrivingOppositeLevelsAreBothMarked)
{
    Show();
    Open("Sim loopback");
    // GPIOL2 and GPIOH2 share a wire. Low wins on the board: the output driving high reads low.
    Set(IDC_GPIOL_DIR0 + 2, true);
    Set(IDC_GPIOH_DIR0 + 2, true);
    Set(IDC_GPIOL_DATA0 + 2, true);
    Set(IDC_GPIOH_DATA0 + 2, false);
    Tick();
    EXPECT_EQ(MarkText(IDC_GPIOL_DATA0 + 2), "driven high, reads low");
    EXPECT_EQ(MarkText(IDC_GPIOH_DATA0 + 2), "");  // it reads what it drives
    // The other way round within the two seconds: both outputs carry a mark.
    Set(IDC_GPIOL_DATA0 + 2, false);
    Set(IDC_GPIOH_DATA0 + 2, true);
    Tick();
    EXPECT_EQ(MarkText(IDC_GPIOL_DATA0 + 2), "driven high, reads low");
    EXPECT_EQ(MarkText(IDC_GPIOH_DATA0 + 2), "driven high, reads low");
    EXPECT_EQ(MarkedBoxes(), 2);

    // Close drives nothing any more: the marks go with it.
    m_dlg->OnCloseButton();
    EXPECT_EQ(MarkedBoxes(), 0);
}

TEST_F(MismatchMark, InputsAreNeverMarked)
{
    Show();
    Open("Sim held");
    // Every pin an input, every Data box checked: the held pins read other than the boxes.
    for (int i = 0; i < 8; ++i) {
        Set(IDC_GPIOL_DATA0 + i, true);
        Set(IDC_GPIOH_DATA0 + i, false);
    }
    Tick();
    EXPECT_FALSE(Checked(IDC_GPIOL_DATA0));
    EXPECT_TRUE(Checked(IDC_GPIOH_DATA0 + 5));
    EXPECT_EQ(MarkedBoxes(), 0);
    EXPECT_EQ(m_window->MarkOf(IDC_GPIOL_DATA0), nullptr);
}

TEST_F(MismatchMark, TheBoxsOwnTooltipStaysUnderTheMarkAndComesBackWithoutIt)
{
    Show();
    Open("Sim held");
    IDialogWindow& port = *m_window;
    port.SetControlToolTip(IDC_GPIOL_DATA0, "GPIOL0: SCL");
    port.SetControlDescription(IDC_GPIOL_DATA0, "GPIOL0: SCL (active low)");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->toolTip(), "GPIOL0: SCL");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->accessibleDescription(), "GPIOL0: SCL (active low)");

    Set(IDC_GPIOL_DIR0, true);
    Set(IDC_GPIOL_DATA0, true);
    Tick();
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->toolTip(), "driven high, reads low\nGPIOL0: SCL");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->accessibleDescription(), "driven high, reads low\nGPIOL0: SCL (active low)");
    // Changed while the mark shows: the mark stays on top of the new text.
    port.SetControlToolTip(IDC_GPIOL_DATA0, "GPIOL0: CLK");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->toolTip(), "driven high, reads low\nGPIOL0: CLK");

    Set(IDC_GPIOL_DIR0, false);
    Tick(2100);
    EXPECT_EQ(MarkText(IDC_GPIOL_DATA0), "");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->toolTip(), "GPIOL0: CLK");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->accessibleDescription(), "GPIOL0: SCL (active low)");
    port.SetControlToolTip(IDC_GPIOL_DATA0, "");
    EXPECT_EQ(Box(IDC_GPIOL_DATA0)->toolTip(), "");
}

class RecordedWindow : public MismatchMark {
protected:
    RecordedWindow()
    {
        std::filesystem::remove(m_path);
        std::string error;
        m_recorder = CVcdRecorder::Create(m_path, "sim", error);
        EXPECT_NE(m_recorder, nullptr) << error;
    }
    ~RecordedWindow() override
    {
        m_window.reset();
        m_dlg.reset();
        m_recorder.reset();
        std::filesystem::remove(m_path);
    }

    std::string m_path = ScratchPath("pinvane-ui-recording.vcd").string();
};

TEST_F(RecordedWindow, EveryOpenIsASectionOnDiskAfterItsCloseOrItsFailure)
{
    Show();
    Open("Sim loopback");
    Set(IDC_GPIOL_DIR0 + 1, true);
    Set(IDC_GPIOL_DATA0 + 1, true);
    Tick();
    Tick();
    m_dlg->OnCloseButton();
    VcdFile file = ReadVcd(m_path);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.comments.at(0), "device \"Sim loopback\" serial \"L1\"");
    EXPECT_EQ(file.timescale, "1 ms");              // ten steps to the cycle
    ASSERT_EQ(file.changes.at("open").size(), 2u);  // 1 from the first cycle, 0
    const std::uint64_t firstTick = file.times.front();
    EXPECT_EQ(ValueAt(file, "GPIOL1_drive", firstTick), '1');
    EXPECT_EQ(ValueAt(file, "GPIOH1", firstTick), '1');        // through the loopback
    EXPECT_EQ(ValueAt(file, "GPIOH1_drive", firstTick), '1');  // an input: its level

    // A second Open, ended by the chip leaving the bus: the failure closes the section too.
    Open("Sim loopback");
    Tick();
    CBoxAnswerer answerer;
    m_sim->FindDevice("Sim loopback")->Unplug();
    Tick();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(m_dlg->m_bRunning, 0);
    file = ReadVcd(m_path);
    ASSERT_EQ(file.error, "");
    const auto& open = file.changes.at("open");
    ASSERT_EQ(open.size(), 4u);
    EXPECT_EQ(open.back().second, '0');
    EXPECT_EQ(ValueAt(file, "gap", open.back().first), '1');
    EXPECT_EQ(ValueAt(file, "GPIOL1", open.back().first), '1');  // the last level read, kept
}

#ifndef _WIN32
// A disk that fills up mid-run: one message, and the cycle goes on without the recording.
class FullDiskRecording : public MismatchMark {
protected:
    FullDiskRecording()
    {
        std::string error;
        m_recorder = CVcdRecorder::Create("/dev/full", "sim", error);
        EXPECT_NE(m_recorder, nullptr) << error;
    }
};

TEST_F(FullDiskRecording, AFailedWriteIsShownOnceAndTheCycleGoesOn)
{
    Show();
    Open("Sim loopback");
    CBoxAnswerer answerer;
    for (int k = 0; k < 3; ++k)
        Tick(1000);  // each second the recording goes out to the file
    m_dlg->OnCloseButton();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "Recording stopped: writing /dev/full: No space left on device");
    EXPECT_TRUE(m_recorder->Failed());
    Open("Sim loopback");
    Tick();
    EXPECT_EQ(m_dlg->m_bRunning, 1);
    EXPECT_EQ(answerer.boxes.size(), 1u);
}
#endif

}  // namespace

// The window given the shipped board file of the simulated loopback board: the net names beside
// the rows, in the boxes' tooltips and accessible descriptions, the template's controls as they
// are without it, and the question before a pin to be left alone becomes an output.
#include "UiTestSupport.h"
#include "board/BoardFile.h"
#include "sim/Bench.h"
#include "ui/WindowBoard.h"
#include "ui/qt/ElidedLabel.h"
#include "ui/qt/RowNotes.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Runs the dialog on a simulated bench with a virtual clock, so that levels set on one pin come
// back on the pin looped to it. A test may put its own board in m_board or set m_anyPort, and must
// do so before Show, which hands both to the dialog ahead of building the window. Open stops the
// window's cycle timer, after which the device is exchanged with only when a test calls Tick.
// Questions are answered by ClickAndAnswer, while Note, Headings and StatusLine read back what the
// user would see.
class BoardWindow : public ::testing::Test {
protected:
    ~BoardWindow() override
    {
        // The window was built on the dialog, so it goes first. Both go while the board, the clock
        // and the simulated driver, which are members too, still exist.
        m_window.reset();
        m_dlg.reset();
    }

    void Show(bool withBoard = true)
    {
        // A board that a test has already put in m_board is kept; the example file is read only
        // when there is none.
        if (withBoard && !m_board)
            m_board.emplace(CWindowBoard::Read(PINVANE_EXAMPLE_BOARD));
        m_dlg = std::make_unique<CPinvaneDlg>();
        m_dlg->UseAnyPort(m_anyPort, false);
        // The dialog gets a pointer into m_board, so the board must not be replaced while a dialog
        // is alive.
        m_dlg->m_pBoard = withBoard ? &*m_board : nullptr;
        m_window = std::make_unique<CQtDialogWindow>(*FindDialogTemplate(IDD_PINVANE_DIALOG), *m_dlg, nullptr);
        m_window->Initialize();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand to make the choice look like the user's. An unknown description gives index -1 and
    // fails the test.
    void Choose(const QString& description)
    {
        QComboBox* combo = Combo();
        const int index = combo->findText(description);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void Open()
    {
        m_dlg->OnOpenButton();
        ASSERT_EQ(m_dlg->m_bRunning, 1);
        m_window->KillTimer(CPinvaneDlg::kCycleTimer);  // the test runs the cycles
    }
    // One cycle by hand: virtual time moves on by 50 ms first, then the timer's handler runs
    // directly, without waiting for real time.
    void Tick()
    {
        m_clock.AdvanceMs(50);
        m_dlg->OnTimer(CPinvaneDlg::kCycleTimer);
    }
    // Clicks a box and answers the question it asks with the button; returns the question.
    std::optional<ShownBox> ClickAndAnswer(int id, QMessageBox::StandardButton answer)
    {
        // Stays empty when the click asks nothing, which is how callers tell a plain click from a
        // questioned one.
        std::optional<ShownBox> asked;
        // The step must exist before the click, because the question is answered while the click
        // is still being handled.
        CModalStep step([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr || !box->isVisible())
                return false;
            // The box is copied before the button is pressed, as it closes on the answer. The last
            // two fields of ShownBox are not used here.
            asked = ShownBox{box->text(), box->windowTitle(), box->icon(), box->standardButtons(), false, {}};
            // No is the default, so that pressing Enter without reading leaves the pin as it is.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(Box(id), Qt::LeftButton);
        return asked;
    }
    QAbstractButton* Box(int id) const { return qobject_cast<QAbstractButton*>(m_window->Control(id)); }
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(m_window->Control(IDC_DEVICE_COMBO)); }
    // "(none)" means that there is no label at all, while an empty string means a label without a
    // net name. The two must stay distinct, since a window showing another device keeps its labels
    // but empties them.
    QString Note(int id) const
    {
        const CElidedLabel* label = m_window->Notes() != nullptr ? m_window->Notes()->LabelOf(id) : nullptr;
        return label != nullptr ? label->text() : QString("(none)");
    }
    // The headings of the notes' columns, left to right.
    QStringList Headings() const
    {
        QList<CElidedLabel*> labels = m_window->findChildren<CElidedLabel*>("noteHeading");
        // findChildren does not go by position on screen, so the labels are put in order by their
        // x.
        std::sort(labels.begin(), labels.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QStringList texts;
        for (const CElidedLabel* label : labels)
            texts << label->text();
        return texts;
    }
    QString StatusLine() const { return qobject_cast<QLabel*>(m_window->Control(IDC_DEVICE_STATUS))->text(); }

    // The loopback board the file describes, and another one that sorts before it.
    std::unique_ptr<sim::CSimDriver> m_sim =
        sim::Bench()
            .Ft232h("Sim 1 FT232H loop", "PVSIM01")
            .Loopback()
            .Ft232h("Another board", "OTHER")
            .Loopback()
            .Ft4232h("Sim 4 FT4232H", "PVSIM04")
            .Build();
    // Members are built in this order and destroyed in reverse: the simulated driver before the
    // object that installs it, the clock likewise, and the dialog before the window that refers to
    // it.
    CScopedFtDriver m_scopedDriver{*m_sim};
    CVirtualClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    std::optional<CWindowBoard> m_board;
    bool m_anyPort = false;
    std::unique_ptr<CPinvaneDlg> m_dlg;
    std::unique_ptr<CQtDialogWindow> m_window;
};

TEST_F(BoardWindow, TheTemplatesControlsStayAsTheyAreAndTheNamesStandBesideTheirRows)
{
    // The window without a board file, as the reference.
    Show(false);
    struct Seen {
        QRect geometry;
        QString text, name, toolTip;
    };
    // Keyed by control id, so that each control of the second window is compared with its own
    // counterpart.
    std::map<int, Seen> plain;
    for (const auto& [id, widget] : m_window->Built().controls) {
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        plain[id] = {widget->geometry(), button != nullptr ? button->text() : QString(), widget->accessibleName(),
                     widget->toolTip()};
    }
    const QSize plainSize = m_window->size();
    const int plainChildren = static_cast<int>(m_window->findChildren<QWidget*>().size());
    EXPECT_EQ(m_window->Notes(), nullptr);
    EXPECT_EQ(Box(IDC_GPIOL_DIR0)->toolTip(), "");
    // The first window and its dialog are taken down, window first, before Show builds the second
    // pair.
    m_window.reset();
    m_dlg.reset();

    Show(true);
    EXPECT_EQ(Combo()->currentText(), "Sim 1 FT232H loop") << "the board's device, though it sorts second";
    for (const auto& [id, widget] : m_window->Built().controls) {
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        EXPECT_EQ(widget->geometry(), plain[id].geometry) << id;
        EXPECT_EQ(button != nullptr ? button->text() : QString(), plain[id].text) << id;
        EXPECT_EQ(widget->accessibleName(), plain[id].name) << id;
    }
    EXPECT_EQ(m_window->size().height(), plainSize.height());
    EXPECT_GT(m_window->size().width(), plainSize.width());
    // The notes' group box, two headings and sixteen labels, right of the template's controls.
    EXPECT_EQ(static_cast<int>(m_window->findChildren<QWidget*>().size()), plainChildren + 1 + 2 + 16);
    const QGroupBox* nets = m_window->Notes()->Box();
    ASSERT_NE(nets, nullptr);
    EXPECT_EQ(nets->title(), "Nets");
    EXPECT_GE(nets->geometry().left(), Box(IDC_GPIOH_DATA0)->geometry().right());
    QStringList headings;
    // The template has labels of its own that begin with GPIO; the position test keeps only those
    // at or right of the Nets box's left edge.
    for (const QLabel* label : m_window->findChildren<QLabel*>())
        if (label->text().startsWith("GPIO") && label->geometry().left() >= nets->geometry().left())
            headings << label->text();
    headings.sort();
    EXPECT_EQ(headings, (QStringList{"GPIOH", "GPIOL"}));

    struct Row {
        int id;
        const char* note;
        const char* toolTip;
    };
    // The rows cover an output with a safe level, an active low net seen from both ends of its
    // loop, a pin to be left alone, and a net with no remarks. RESET_N, for one, is an output on
    // GPIOL2 but an input on GPIOH2.
    const Row rows[] = {
        {IDC_GPIOL_DATA0 + 0, "SCL", "GPIOL0: SCL (output, safe high), joined to GPIOH0"},
        {IDC_GPIOL_DATA0 + 2, "RESET_N", "GPIOL2: RESET_N (active low, output, safe high), joined to GPIOH2"},
        {IDC_GPIOH_DATA0 + 2, "RESET_N", "GPIOH2: RESET_N (active low, input), joined to GPIOL2"},
        {IDC_GPIOL_DATA0 + 7, "PWR_EN", "GPIOL7: PWR_EN (leave alone), joined to GPIOH7"},
        {IDC_GPIOH_DATA0 + 4, "LOOP4", "GPIOH4: LOOP4, joined to GPIOL4"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Note(row.id), row.note);
        const CElidedLabel* label = m_window->Notes()->LabelOf(row.id);
        EXPECT_EQ(label->geometry().top(), Box(row.id)->geometry().top()) << "beside its row";
        EXPECT_GT(label->geometry().left(), Box(IDC_GPIOH_DATA0)->geometry().right());
        for (const int id : {row.id, row.id + 8}) {  // its Data box, then its Dir box
            EXPECT_EQ(Box(id)->toolTip(), row.toolTip) << id;
            EXPECT_EQ(Box(id)->accessibleDescription(), row.toolTip) << id;
        }
    }
    EXPECT_EQ(StatusLine(), "");
}

TEST_F(BoardWindow, AnotherBoardsDeviceShowsNoNamesAndTheLineSaysSo)
{
    Show();
    Choose("Another board");
    EXPECT_EQ(StatusLine(), "Not the device sim-loopback.toml describes: no net names.");
    // Counts on the ids running without a gap from the first GPIOL Data box to the last GPIOH Dir
    // box, IDC_GPIOH_DIR0 + 7.
    for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id) {
        EXPECT_EQ(Box(id)->toolTip(), "") << id;
        EXPECT_EQ(Box(id)->accessibleDescription(), "") << id;
    }
    EXPECT_EQ(Note(IDC_GPIOL_DATA0 + 1), "");
    EXPECT_TRUE(m_window->Notes()->Box()->isVisible()) << "the window keeps its size";

    Choose("Sim 1 FT232H loop");
    EXPECT_EQ(Note(IDC_GPIOL_DATA0 + 1), "SDA");
    EXPECT_EQ(StatusLine(), "");
}

TEST_F(BoardWindow, ALeaveAlonePinAsksWithYesAndNoAndNoLeavesItAnInput)
{
    Show();
    Open();
    // A first cycle fills the Data boxes with the levels read, before the test changes one by
    // hand.
    Tick();
    // Inputs float high on the simulated board; a driven GPIOL7 shows on GPIOH7.
    Box(IDC_GPIOL_DATA0 + 7)->setChecked(false);
    const std::optional<ShownBox> no = ClickAndAnswer(IDC_GPIOL_DIR0 + 7, QMessageBox::No);
    ASSERT_TRUE(no.has_value());
    EXPECT_TRUE(no->text.startsWith("GPIOL7 (PWR_EN) is to be left alone: sim-loopback.toml says so")) << no->text.toStdString();
    EXPECT_EQ(no->icon, QMessageBox::Question);
    EXPECT_EQ(no->buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(Box(IDC_GPIOL_DIR0 + 7)->isChecked());
    Tick();
    // GPIOL7 was prepared to go low. Had No still made it an output, the loop would have carried
    // that low to GPIOH7 and cleared this box.
    EXPECT_TRUE(Box(IDC_GPIOH_DATA0 + 7)->isChecked()) << "not driven low";

    // Yes: an output, driven low.
    Box(IDC_GPIOL_DATA0 + 7)->setChecked(false);
    ASSERT_TRUE(ClickAndAnswer(IDC_GPIOL_DIR0 + 7, QMessageBox::Yes).has_value());
    EXPECT_TRUE(Box(IDC_GPIOL_DIR0 + 7)->isChecked());
    Tick();
    EXPECT_FALSE(Box(IDC_GPIOH_DATA0 + 7)->isChecked());

    // A pin the board does not leave alone asks nothing.
    EXPECT_FALSE(ClickAndAnswer(IDC_GPIOL_DIR0 + 3, QMessageBox::No).has_value());
    // The No passed above was never used: without a question the click simply takes effect.
    EXPECT_TRUE(Box(IDC_GPIOL_DIR0 + 3)->isChecked());
}

// With --any-port the columns' headings say what the frames say, and Close gives both back;
// assistive tools get the net with a note's name, and a box the port lacks says why it is off.
TEST_F(BoardWindow, UnderAnyPortTheHeadingsFollowTheFramesAndToolsHearTheNets)
{
    // Put in place before Show, which then leaves the example file unread. The bench was given the
    // serial PVSIM04, and this board names PVSIM04A, that of the entry ending in A. Its pins go by
    // the port's own names, so ADBUS0 lands on the GPIOL0 row.
    m_board.emplace(board::ParseBoardText(R"([device]
serial = "PVSIM04A"
[pins]
ADBUS0 = { net = "SCK" }
ADBUS3 = { net = "PWR_EN", leave_alone = true }
)",
                                          "quad.toml"));
    m_anyPort = true;
    Show();
    EXPECT_EQ(Combo()->currentText(), "Sim 4 FT4232H A");
    EXPECT_EQ(Headings(), (QStringList{"GPIOL", "GPIOH"}));
    Open();
    EXPECT_EQ(Headings(), (QStringList{"ADBUS0-7", "no high byte"}));

    // The name is that of the row's Data box followed by "net", and then a colon and the net if
    // there is one. Bit 1 has no entry in the board, so its name ends at "net".
    QAccessibleInterface* note = QAccessible::queryAccessibleInterface(m_window->Notes()->LabelOf(IDC_GPIOL_DATA0));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(QAccessible::Name), "GPIOL Data Bit0 net: SCK");
    QAccessibleInterface* empty = QAccessible::queryAccessibleInterface(m_window->Notes()->LabelOf(IDC_GPIOL_DATA0 + 1));
    EXPECT_EQ(empty->text(QAccessible::Name), "GPIOL Data Bit1 net");

    QAccessibleInterface* off = QAccessible::queryAccessibleInterface(Box(IDC_GPIOH_DIR0 + 2));
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(off->state().disabled);
    EXPECT_EQ(off->text(QAccessible::Name), "GPIOH Dir Bit2");
    EXPECT_EQ(off->text(QAccessible::Description), "GPIOH2\nFT4232H A has no high byte");
    // Leaving a pin alone does not turn its box off: it stays enabled, and its description begins
    // with the net's line, with further text after the line break.
    QAccessibleInterface* kept = QAccessible::queryAccessibleInterface(Box(IDC_GPIOL_DIR0 + 3));
    EXPECT_FALSE(kept->state().disabled);
    EXPECT_TRUE(kept->text(QAccessible::Description).startsWith("ADBUS3: PWR_EN (leave alone)\n"))
        << kept->text(QAccessible::Description).toStdString();

    m_dlg->OnCloseButton();
    EXPECT_EQ(Headings(), (QStringList{"GPIOL", "GPIOH"}));
    EXPECT_EQ(Note(IDC_GPIOL_DATA0), "SCK") << "the names stay with the chosen device";
}

}  // namespace

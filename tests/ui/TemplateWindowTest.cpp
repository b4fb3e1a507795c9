// The windows built from the templates: 102's layout, names, mnemonics and keyboard, and both frames.
#include "UiTestSupport.h"
#include "ui/qt/TemplateBuilder.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>

namespace {

class TemplateWindow : public CDialogTest {
protected:
    void SetUp() override
    {
        m_driver.devices = {{"FT232H A", "FT0001"}};
        m_driver.AnswerLikeMpsse();
        Show();
    }
    QGroupBox* Group(const QString& title) const
    {
        for (QGroupBox* box : m_window->findChildren<QGroupBox*>())
            if (box->title() == title)
                return box;
        return nullptr;
    }
};

TEST_F(TemplateWindow, PinBoxesStandInTwoColumnsOfEightRowsPerGroup)
{
    struct Block {
        int firstId;
        const char* group;
        int column;  // 0 = Dir, 1 = Data
    };
    const Block blocks[] = {
        {IDC_GPIOL_DATA0, "GPIOL", 1}, {IDC_GPIOL_DIR0, "GPIOL", 0}, {IDC_GPIOH_DATA0, "GPIOH", 1}, {IDC_GPIOH_DIR0, "GPIOH", 0}};
    for (const Block& b : blocks) {
        const QRect group = Group(b.group)->geometry();
        const QWidget* dir = Check(b.firstId - (b.column == 1 ? -8 : 0));
        for (int i = 0; i < 8; ++i) {
            const QCheckBox* box = Check(b.firstId + i);
            const QString name = QString("%1 %2 Bit%3").arg(b.group, b.column ? "Data" : "Dir").arg(i);
            EXPECT_EQ(box->accessibleName(), name);
            EXPECT_TRUE(group.contains(box->geometry())) << name.toStdString();
            // Bit0 is the top row; rows go down in order.
            if (i > 0) {
                EXPECT_GT(box->y(), Check(b.firstId + i - 1)->y()) << name.toStdString();
            }
            if (b.column == 1) {
                EXPECT_GT(box->x(), dir->x()) << "Data stands right of Dir: " << name.toStdString();
            }
        }
    }
    EXPECT_LT(Group("GPIOL")->x(), Group("GPIOH")->x());
    EXPECT_TRUE(Group("Device")->geometry().contains(Button(IDC_OPEN_BUTTON)->geometry()));
    EXPECT_TRUE(Group("Device")->geometry().contains(Combo()->geometry()));
}

// A pin box paints what lies behind it itself: toggling boxes repaints them alone, never their
// group box or the dialog, and the empty part of a box matches the group's interior beside it,
// also after the palette changes.
TEST_F(TemplateWindow, PinBoxesRepaintAloneOverTheirGroupsOwnLook)
{
    struct CPaints : QObject {
        std::map<QObject*, int> count;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count[watched];
            return false;
        }
    } paints;
    QCheckBox* box = Check(IDC_GPIOL_DATA0 + 2);
    // Right of the indicator inside the box, and in the gap below it inside the group.
    const auto insideAndBeside = [&] {
        const QImage picture = m_window->grab().toImage();
        const QPoint inside(box->geometry().right() - 1, box->geometry().center().y());
        const QPoint beside(inside.x(), box->geometry().bottom() + 2);
        return std::pair{picture.pixel(inside), picture.pixel(beside)};
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as built" : "another palette");
        const auto [inside, beside] = insideAndBeside();
        EXPECT_EQ(QColor(inside).name().toStdString(), QColor(beside).name().toStdString());
        QPalette palette = m_window->palette();
        palette.setColor(QPalette::Window, QColor(200, 120, 40));
        m_window->setPalette(palette);
    }

    QTest::qWait(20);
    qApp->installEventFilter(&paints);
    for (int round = 0; round < 3; ++round) {
        for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOL_DATA0 + 8; ++id)
            m_window->SetCheck(id, round % 2 == 0 ? kChecked : kUnchecked);
        QTest::qWait(20);
    }
    qApp->removeEventFilter(&paints);
    EXPECT_GE(paints.count[box], 3);
    EXPECT_EQ(paints.count[m_window.get()], 0) << "the dialog behind the boxes";
    for (QGroupBox* group : m_window->findChildren<QGroupBox*>())
        EXPECT_EQ(paints.count[group], 0) << group->title().toStdString();
}

TEST_F(TemplateWindow, SizeFollowsTheFontsDialogUnits)
{
    const DialogUnits units = m_window->Built().units;
    ASSERT_GT(units.baseX, 0);
    EXPECT_EQ(m_window->size(), units.ToPixels(0, 0, 170, 199).size());
    EXPECT_EQ(Button(IDC_OPEN_BUTTON)->geometry(), units.ToPixels(15, 20, 48, 14));
    EXPECT_EQ(Check(IDC_GPIOH_DIR0 + 7)->geometry(), units.ToPixels(115, 173, 16, 8));
}

TEST_F(TemplateWindow, ControlsHaveTheirNamesAndCaptions)
{
    EXPECT_EQ(Button(IDC_OPEN_BUTTON)->text(), "Open(&O)");
    EXPECT_EQ(Button(IDC_OPEN_BUTTON)->accessibleName(), "Open");
    EXPECT_EQ(Button(IDC_CLOSE_BUTTON)->accessibleName(), "Close");
    EXPECT_EQ(Combo()->accessibleName(), "Device Name");
    EXPECT_EQ(m_window->windowTitle(), "Pinvane");
    std::set<QString> names;
    for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id)
        names.insert(Check(id)->accessibleName());
    EXPECT_EQ(names.size(), 32u);
    QStringList captions;
    for (QLabel* label : m_window->findChildren<QLabel*>())
        captions << label->text();
    EXPECT_EQ(captions.count("Dir"), 2);
    EXPECT_EQ(captions.count("Data"), 2);
    EXPECT_EQ(captions.count("Bit7"), 2);
    EXPECT_TRUE(captions.contains("Device Name :"));
}

TEST_F(TemplateWindow, KeyboardAloneOpensDrivesAndCloses)
{
    // Alt+O presses Open (the button clicks a little later, as a click animates).
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->m_bRunning == 1; }, 5000));
    // Tab order is the template's: after Close and the (disabled) list come the GPIOL Dir boxes.
    Button(IDC_CLOSE_BUTTON)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Check(IDC_GPIOL_DIR0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Check(IDC_GPIOL_DIR0 + 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(Check(IDC_GPIOL_DIR0 + 1)->isChecked());
    QTest::keyClick(m_window.get(), Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->m_device.IsOpen(); }, 5000));
    EXPECT_EQ(States(), kClosedState);
}

}  // namespace

namespace {

// Each template's frame, as the resource compiler writes it, and the window Qt makes of it: a
// title, a system menu and its close button on both, a minimise button only on the main dialog,
// no maximise button and no sizing on either.
TEST(TemplateFrame, StylesAndTheWindowsFlags)
{
    struct Frame {
        int id;
        std::uint32_t style;
        std::uint32_t exStyle;
        bool minimize;
    };
    const Frame frames[] = {
        {IDD_PINVANE_DIALOG, 0x90CA00C0, 0x00040000, true},  // popup visible caption sysmenu minimisebox modalframe setfont
        {IDD_ABOUTBOX, 0x80C800C0, 0, false},                // popup caption sysmenu modalframe setfont
    };
    for (const Frame& f : frames) {
        const DialogTemplate* t = FindDialogTemplate(f.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->style, f.style) << f.id;
        EXPECT_EQ(t->exStyle, f.exStyle) << f.id;

        CDialog dialog(f.id);
        CQtDialogWindow window(*t, dialog, nullptr);
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint)) << f.id;
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint)) << f.id;
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << f.id;
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), f.minimize) << f.id;
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << f.id;
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << f.id;
    }
}

}  // namespace

// The main dialog's modal run: Enter, Esc, the close box, the About box while the cycle runs,
// and the help key.
#include "PinvaneVersion.h"
#include "SystemMenuReader.h"
#include "UiTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/WinApp.h"
#include "ui/qt/QtPlatform.h"

#include <QApplication>
#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the main dialog in its real modal loop and works it from scripts called while that loop is
// up, since DoModal returns only when the dialog has ended. Run waits for the visible main window
// and hands it to the test's script, which must also end the dialog, mostly with Esc. A nested
// About box gets a CModalStep of its own, set up before Run, and this function tells the two
// dialogs apart by template id, with null for any other widget. Scripts leave their findings in
// local variables that are checked after the run, and the driver's exchange count shows whether
// the cycle is alive.
CQtDialogWindow* WindowWithTemplate(QWidget* widget, int templateId)
{
    auto* window = dynamic_cast<CQtDialogWindow*>(widget);
    return window != nullptr && window->TemplateId() == templateId ? window : nullptr;
}

// Records help requests instead of showing them.
class CHelpRecorder : public CWinApp {
public:
    void OnHelp(unsigned topic) override { topics.push_back(topic); }
    // Keeps order and repeats, so comparing it with a list also shows that no topic was asked for
    // twice.
    std::vector<unsigned> topics;
};

// The dialog is a member and not a local of Run, so tests can still look at its channel and
// running flag after DoModal has returned.
class ModalRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_driver.devices = {{"FT232H A", "FT0001"}};
        m_driver.AnswerLikeMpsse(0x0F, 0xF0);
    }
    // Runs the main dialog modally as the application does, with `script` driving it.
    std::intptr_t Run(std::function<bool(CQtDialogWindow&)> script)
    {
        // Has to exist before DoModal, which blocks: this is the way the script gets to run at
        // all.
        CModalStep step([&](QWidget* modal) {
            CQtDialogWindow* window = WindowWithTemplate(modal, IDD_PINVANE_DIALOG);
            // False means not yet: the window can exist before it is shown, and keys or clicks
            // sent that early would prove nothing.
            if (window == nullptr || !window->isVisible())
                return false;
            return script(*window);
        });
        m_app.m_pMainWnd = &m_dlg;
        const std::intptr_t result = m_dlg.DoModal();
        // The pointer is valid for the length of the run and is cleared for the next one, as a
        // test may call Run more than once.
        m_app.m_pMainWnd = nullptr;
        // Without this a script that never ran would leave a test with few checks looking as if it
        // had passed.
        EXPECT_TRUE(step.Done());
        return result;
    }
    static void Open(CQtDialogWindow& window)
    {
        QTest::mouseClick(qobject_cast<QPushButton*>(window.Control(IDC_OPEN_BUTTON)), Qt::LeftButton);
    }
    // Waits for n exchanges beyond those already made, and gives false after ten seconds instead
    // of hanging.
    bool WaitForTicks(int n)
    {
        const int target = m_driver.Exchanges() + n;
        // Compares with >= because more than one tick can pass between two looks at the count.
        return QTest::qWaitFor([&] { return m_driver.Exchanges() >= target; }, 10000);
    }

    CRecordingDriver m_driver;
    CScopedFtDriver m_scopedDriver{m_driver};
    CVirtualClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    CHelpRecorder m_app;
    // Declared last and so destroyed first: its destructor may still close an open channel, which
    // needs the driver and the clock above to be in place.
    CPinvaneDlg m_dlg;
};

TEST_F(ModalRun, EnterPressesTheFocusedButtonAndIsTheOkCommandElsewhere)
{
    // Enter as the user types it, to the control with the focus: the main key, then the keypad's.
    for (const auto& [key, mods] : {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "keypad Enter");
        // Both rounds share one driver, so the counts of FT_OpenEx and FT_Close must start from
        // zero again.
        m_driver.calls.clear();
        bool opened = false;
        bool stillRunning = false;
        bool closed = false;
        const std::intptr_t result = Run([&](CQtDialogWindow& window) {
            auto* open = qobject_cast<QPushButton*>(window.Control(IDC_OPEN_BUTTON));
            auto* close = qobject_cast<QPushButton*>(window.Control(IDC_CLOSE_BUTTON));
            auto* box = window.Control(IDC_GPIOL_DIR0);
            open->setFocus(Qt::TabFocusReason);
            QTest::keyClick(open, key, mods);
            opened = m_driver.Count("FT_OpenEx") == 1 && m_dlg.m_bRunning == 1;
            // On a check box Enter is the OK command, which does nothing: the dialog stays, running.
            box->setFocus(Qt::TabFocusReason);
            // The same key that opened the channel must now leave it alone, because the focus is
            // on a check box and not on a button.
            QTest::keyClick(box, key, mods);
            stillRunning = window.isVisible() && m_driver.Count("FT_Close") == 0 && m_dlg.m_bRunning == 1;
            close->setFocus(Qt::TabFocusReason);
            QTest::keyClick(close, key, mods);
            // The Close button closes the channel, not the dialog, so the window must still be
            // there.
            closed = m_driver.Count("FT_Close") == 1 && !m_dlg.m_device.IsOpen() && window.isVisible();
            // Ends the modal run, which is where the IDCANCEL_COMMAND result comes from.
            QTest::keyClick(&window, Qt::Key_Escape);
            return true;
        });
        EXPECT_TRUE(opened) << "Enter on Open opens";
        EXPECT_TRUE(stillRunning) << "Enter elsewhere neither closes nor ends";
        EXPECT_TRUE(closed) << "Enter on Close closes";
        EXPECT_EQ(result, IDCANCEL_COMMAND);
    }
}

TEST_F(ModalRun, EscEndsTheRunningDialogAndLeavesTheChannelToItsDestructor)
{
    const std::intptr_t result = Run([&](CQtDialogWindow& window) {
        Open(window);
        QTest::keyClick(&window, Qt::Key_Escape);
        return true;
    });
    EXPECT_EQ(result, IDCANCEL_COMMAND);
    // Ending the dialog does not close the channel; that happens when the fixture destroys m_dlg.
    EXPECT_TRUE(m_dlg.m_device.IsOpen());
}

TEST_F(ModalRun, TheCloseBoxEndsTheRunningDialog)
{
    const std::intptr_t result = Run([&](CQtDialogWindow& window) {
        Open(window);
        if (!WaitForTicks(1))
            return true;
        // Sends the window the same close event as its title bar button does.
        window.close();
        return true;
    });
    EXPECT_EQ(result, IDCANCEL_COMMAND);
    // The dialog object lives on after its window, so a timer that survived would show up as
    // further exchanges.
    const int after = m_driver.Exchanges();
    QTest::qWait(120);
    EXPECT_EQ(m_driver.Exchanges(), after) << "timer 1 must end with the window";
}

TEST_F(ModalRun, SystemCommandCloseEndsTheDialog)
{
    const std::intptr_t result = Run([&](CQtDialogWindow&) {
        // The command goes to the dialog's handler directly, with no channel ever opened: ending
        // must not depend on one.
        m_dlg.OnSysCommand(kSysClose, 0);
        return true;
    });
    EXPECT_EQ(result, IDCANCEL_COMMAND);
}

// The ways the About box can be closed; none of them may change the main dialog.
enum class AboutClose { Enter, Esc, OkClick, CloseBox, SystemClose };

class AboutBox : public ModalRun, public ::testing::WithParamInterface<AboutClose> {};

TEST_P(AboutBox, KeepsTheCycleRunning)
{
    bool aboutSeen = false;
    bool followedPins = false;
    bool mainBlocked = false;
    QString aboutText;
    // Set up before Run because the script's call that opens the About box does not return until
    // that box is closed; this step works it from inside that call.
    CModalStep about([&](QWidget* modal) {
        CQtDialogWindow* box = WindowWithTemplate(modal, IDD_ABOUTBOX);
        if (box == nullptr || !box->isVisible())
            return false;
        aboutSeen = true;
        // A modal window blocks its parent, so both parts are needed to show that it is the main
        // dialog that is blocked.
        mainBlocked = box->isModal() && box->parentWidget() == CQtDialogWindow::Of(m_dlg);
        for (QLabel* label : box->findChildren<QLabel*>())
            aboutText += label->text() + "|";
        // The pins change while the About box is up; the Data boxes follow them.
        m_driver.AnswerLikeMpsse(0xA5, 0x3C);
        // Both values differ from the 0x0F and 0xF0 given in SetUp, so they can be on show only if
        // ticks went on under the nested modal loop.
        followedPins = QTest::qWaitFor(
            [&] { return m_dlg.GetCheckByte(IDC_GPIOL_DATA0) == 0xA5 && m_dlg.GetCheckByte(IDC_GPIOH_DATA0) == 0x3C; }, 10000);
        switch (GetParam()) {
        case AboutClose::Enter:
            QTest::keyClick(box, Qt::Key_Return);  // OK is the default button
            break;
        case AboutClose::Esc:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case AboutClose::OkClick:
            QTest::mouseClick(qobject_cast<QPushButton*>(box->Control(IDOK_COMMAND)), Qt::LeftButton);
            break;
        case AboutClose::CloseBox:
            box->close();
            break;
        case AboutClose::SystemClose:
            // Takes the system menu's route through the window's default handling instead of the
            // close event used above.
            box->DefaultSysCommand(kSysClose, 0);
            break;
        }
        return true;
    });
    bool runningAfter = false;
    Run([&](CQtDialogWindow& window) {
        Open(window);
        // About command numbers keep their low four bits for the platform.
        m_dlg.OnSysCommand(IDM_ABOUTBOX | 0x3, 0);
        // The call above returned because the step closed the About box, and its 0x3 must have
        // been ignored for the box to open. What is checked here is the running state as the user
        // sees it: Close and the pin boxes enabled, Open disabled.
        runningAfter = window.isVisible() && m_dlg.m_bRunning == 1 && window.IsControlEnabled(IDC_CLOSE_BUTTON) &&
                       window.IsControlEnabled(IDC_GPIOL_DIR0) && !window.IsControlEnabled(IDC_OPEN_BUTTON);
        // Enabled controls alone do not prove a live cycle, so one more exchange has to follow;
        // the wait is skipped if the state was already wrong.
        runningAfter = runningAfter && WaitForTicks(1);
        QTest::keyClick(&window, Qt::Key_Escape);
        return true;
    });
    EXPECT_TRUE(aboutSeen);
    EXPECT_TRUE(followedPins);
    EXPECT_TRUE(mainBlocked);
    // Each label was stored with a "|" after it, so the match must reach the end of a label: a
    // search for "1.2|" would not accept "1.25|".
    EXPECT_TRUE(aboutText.contains("Pinvane Version " PINVANE_VERSION_TEXT "|")) << aboutText.toStdString();
    EXPECT_TRUE(runningAfter) << "after the About box the cycle goes on as before";
}

std::string AboutCloseName(const ::testing::TestParamInfo<AboutClose>& info)
{
    // The order must follow AboutClose, as the enumerator's value is the index: Esc is 1 and gives
    // "Esc". An enumerator added without a name here would read past the array.
    static const char* const kNames[] = {"Enter", "Esc", "OkClick", "CloseBox", "SystemClose"};
    return kNames[static_cast<int>(info.param)];
}

// The values are listed by hand, so a new way of closing is tested only once it is added here too.
INSTANTIATE_TEST_SUITE_P(ClosedBy, AboutBox,
                         ::testing::Values(AboutClose::Enter, AboutClose::Esc, AboutClose::OkClick, AboutClose::CloseBox,
                                           AboutClose::SystemClose),
                         AboutCloseName);

// A tick that fails while the About box is up: the cycle stops and the device is released before
// the one message, the About box stays until it is closed, and the next Open works.
TEST_F(ModalRun, FailingTickWhileTheAboutBoxIsUpShowsOneMessageAndReleasesTheDevice)
{
    // Null until the script sets it. The answerer's function reads it when a message shows, so the
    // script must store the window before it opens the channel.
    CQtDialogWindow* main = nullptr;
    CBoxAnswerer answerer([&] {
        // Counts the enabled pin boxes over 32 consecutive ids, four groups of eight: data and
        // direction for each of the two ports.
        int checks = 0;
        for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOL_DATA0 + 32; ++id)
            checks += main->IsControlEnabled(id) ? 1 : 0;
        return ControlStates{main->IsControlEnabled(IDC_OPEN_BUTTON), main->IsControlEnabled(IDC_CLOSE_BUTTON),
                             main->IsControlEnabled(IDC_DEVICE_COMBO), checks};
    });
    bool messageShown = false;
    bool aboutStayed = false;
    CModalStep about([&](QWidget* modal) {
        CQtDialogWindow* box = WindowWithTemplate(modal, IDD_ABOUTBOX);
        if (box == nullptr || !box->isVisible())
            return false;
        // Armed only once the About box is visible, so the failing tick is one that runs inside
        // the nested loop.
        m_driver.Fail("FT_Read", FT_IO_ERROR, 1);
        messageShown = QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 10000);
        // Leaves time for a second message to appear, or for the About box to vanish along with
        // the cycle.
        QTest::qWait(120);
        // Taken before Esc, which closes the box and would hide whether it had stayed by itself.
        aboutStayed = box->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
    });
    bool closedAfter = false;
    bool runningAgain = false;
    Run([&](CQtDialogWindow& window) {
        main = &window;
        Open(window);
        if (!WaitForTicks(1))
            return true;
        m_dlg.OnSysCommand(IDM_ABOUTBOX, 0);
        // The first look after the About box is gone: the failure must already have released the
        // device, with no click on Close.
        closedAfter = window.IsControlEnabled(IDC_OPEN_BUTTON) && !window.IsControlEnabled(IDC_CLOSE_BUTTON) &&
                      !m_dlg.m_device.IsOpen() && m_dlg.m_bRunning == 0;
        // The armed failure covered a single FT_Read, so this Open and its ticks get normal
        // answers again.
        Open(window);
        runningAgain = m_dlg.m_bRunning == 1 && WaitForTicks(1);
        QTest::keyClick(&window, Qt::Key_Escape);
        return true;
    });
    EXPECT_TRUE(about.Done());
    EXPECT_TRUE(messageShown);
    // Counts over the whole run, the second Open included.
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, "FT_Read : FT_IO_ERROR (Sta=4)");
    EXPECT_EQ(answerer.boxes[0].states, kClosedState);
    EXPECT_TRUE(aboutStayed);
    EXPECT_TRUE(closedAfter);
    EXPECT_TRUE(runningAgain);
}

TEST_F(ModalRun, SystemMenuItemOpensTheAboutBox)
{
    std::vector<AddedMenuItem> items;
    bool aboutSeen = false;
    CModalStep about([&](QWidget* modal) {
        CQtDialogWindow* box = WindowWithTemplate(modal, IDD_ABOUTBOX);
        if (box == nullptr || !box->isVisible())
            return false;
        aboutSeen = true;
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
    });
    Run([&](CQtDialogWindow& window) {
        // Read inside the script, while the window that owns the menu is shown.
        items = AddedSystemMenuItems(window);
        ChooseSystemMenuItem(window, QStringLiteral("バージョン情報 Pinvane(&A)..."));
        QTest::keyClick(&window, Qt::Key_Escape);
        return true;
    });
    // Guards items[2]: the About item is third, after the separator and "Pin functions".
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[2].text, "バージョン情報 Pinvane(&A)...");
    EXPECT_TRUE(aboutSeen);
}

TEST_F(ModalRun, F1AsksForTheTopicOfEachDialogOnce)
{
    CModalStep about([&](QWidget* modal) {
        CQtDialogWindow* box = WindowWithTemplate(modal, IDD_ABOUTBOX);
        if (box == nullptr || !box->isVisible())
            return false;
        QTest::keyClick(box, Qt::Key_F1);
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
    });
    Run([&](CQtDialogWindow& window) {
        // Plain F1 is the one press here that may ask for help; the three with a modifier must add
        // nothing to the list.
        QTest::keyClick(&window, Qt::Key_F1);
        QTest::keyClick(&window, Qt::Key_F1, Qt::ShiftModifier);
        QTest::keyClick(&window, Qt::Key_F1, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_F1, Qt::AltModifier);
        m_dlg.OnSysCommand(IDM_ABOUTBOX, 0);
        QTest::keyClick(&window, Qt::Key_Escape);
        return true;
    });
    // The main dialog's topic comes first and the About box's second, one entry each for the two
    // plain presses.
    EXPECT_EQ(m_app.topics, (std::vector<unsigned>{0x20066, 0x20064}));
}

TEST_F(ModalRun, F1WithTheApplicationsHelpShowsOneNotice)
{
    CWinApp app;  // the standard help handler, in place of the recorder
    // The path decides the name of the help file: "/opt/pv/Pinvane" gives the
    // "/opt/pv/Pinvane.HLP" expected below.
    app.InitApplication("/opt/pv/Pinvane");
    // Run sets the main window on the recorder alone, so this application object needs its own
    // pointer.
    app.m_pMainWnd = &m_dlg;
    CBoxAnswerer answerer;
    Run([&](CQtDialogWindow& window) {
        QTest::keyClick(&window, Qt::Key_F1);
        QTest::keyClick(&window, Qt::Key_F1, Qt::ShiftModifier);
        QTest::keyClick(&window, Qt::Key_Escape);
        return true;
    });
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, CQtPlatform::HelpNotice("/opt/pv/Pinvane.HLP", 0x20066));
    const QString& text = answerer.boxes[0].text;
    // The test program runs from the build tree: the notice names the source's guide and the
    // build's manual page, both there.
    const HelpFiles help = CQtPlatform::Help();
    EXPECT_TRUE(std::filesystem::is_regular_file(help.guide)) << help.guide;
#ifdef Q_OS_WIN
    const QStringList needed{CQtPlatform::UserGuidePath(), QStringLiteral("system menu"), QStringLiteral("Alt+Space")};
#else
    // Must hold before the next line, which cuts off these seven characters, "man -l ", to get the
    // path of the manual page.
    ASSERT_TRUE(help.manual.starts_with("man -l ")) << help.manual;
    EXPECT_TRUE(std::filesystem::is_regular_file(help.manual.substr(7))) << help.manual;
    const QStringList needed{CQtPlatform::UserGuidePath(),  QString::fromStdString(help.manual), QStringLiteral("context menu"),
                             QStringLiteral("right click"), QStringLiteral("Menu key"),          QStringLiteral("Shift+F10")};
#endif
    for (const QString& part : needed)
        EXPECT_TRUE(text.contains(part)) << text.toStdString() << " lacks " << part.toStdString();
    EXPECT_TRUE(CQtPlatform::UserGuidePath().endsWith("README.md"));
    // HelpNotice is given the .HLP path, but its text must not pass that name on to the user.
    EXPECT_FALSE(text.contains(".HLP")) << "names a help file nothing on Linux can read";
    EXPECT_EQ(answerer.boxes[0].caption, QApplication::applicationName());
    EXPECT_EQ(answerer.boxes[0].buttons, QMessageBox::Ok);
    // The recorder stayed empty, so the requests went to the application object made in this test.
    EXPECT_TRUE(m_app.topics.empty());
}

// Esc leaves the channel to the dialog's destructor, which closes it once and shows nothing,
// whether that Close is refused once or every Close is.
TEST(DestroyedDialog, ClosesItsChannelWithoutAMessageEvenIfRefused)
{
    for (const int refusedFrom : {1, 0}) {  // the driver's nth: this Close, or every one from now on
        SCOPED_TRACE(refusedFrom == 0 ? "every Close refused" : "one Close refused");
        // New for each round, so neither the calls nor an armed failure carry over from the round
        // before.
        CRecordingDriver driver;
        CScopedFtDriver scopedDriver(driver);
        CVirtualClock clock;
        CScopedClock scopedClock(clock);
        driver.devices = {{"FT232H A", "FT0001"}};
        driver.AnswerLikeMpsse();
        CBoxAnswerer answerer;
        {
            // The inner block ends the dialog's life while the driver, the clock and the answerer
            // still exist, so they can witness what its destructor does.
            CPinvaneDlg dlg;
            CModalStep step([&](QWidget* modal) {
                CQtDialogWindow* window = WindowWithTemplate(modal, IDD_PINVANE_DIALOG);
                if (window == nullptr || !window->isVisible())
                    return false;
                QTest::mouseClick(qobject_cast<QPushButton*>(window->Control(IDC_OPEN_BUTTON)), Qt::LeftButton);
                QTest::keyClick(window, Qt::Key_Escape);
                return true;
            });
            EXPECT_EQ(dlg.DoModal(), IDCANCEL_COMMAND);
            // Without an open channel the destructor would have nothing to close, and the checks
            // below would say nothing about it.
            ASSERT_TRUE(dlg.m_device.IsOpen());
            // Armed after the modal run, so the refusal meets the destructor's close and nothing
            // earlier.
            driver.Fail("FT_Close", FT_IO_ERROR, refusedFrom);
        }
        const std::vector<std::string> functions = driver.Functions();
        EXPECT_EQ(functions.back(), "FT_Close");
        // One attempt even when it is refused: the destructor must not try again, and a driver
        // that refuses every close must not keep it in a loop.
        EXPECT_EQ(std::count(functions.begin(), functions.end(), "FT_Close"), 1);
        EXPECT_TRUE(answerer.boxes.empty());
    }
}

TEST(ApplicationName, IsTheExecutablesFileNameWithoutExtension)
{
    // The cases fix the rules: both kinds of slash part the path, only the last dot starts an
    // extension ("my.tool-v2.bin" gives "my.tool-v2"), a dot in a directory name does not count,
    // and a leading dot belongs to the name, so ".pinvane" stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/pinvane", "pinvane"}, {"C:\\Tools\\Pinvane.exe", "Pinvane"}, {"x/my.tool-v2.bin", "my.tool-v2"},
        {"/opt/dir.d/tester", "tester"}, {"/opt/.pinvane", ".pinvane"},         {"pinvane", "pinvane"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(CWinApp::ExecutableName(path), name) << path;

    CWinApp app;
    app.InitApplication("/opt/pv/Renamed.bin");
    EXPECT_EQ(app.m_pszAppName, "Renamed");
    // The help file keeps the program's directory and base name, with .HLP in place of .bin.
    EXPECT_EQ(app.m_pszHelpFilePath, "/opt/pv/Renamed.HLP");
}

}  // namespace

/*
 * Drives the main dialog with real mouse clicks and reads its controls back for the tests. A modal
 * box blocks the click that raised it, so boxes are handled by polling timers that fire inside the
 * box's own event loop. A test fills in the fake driver, calls Show, and only then uses the click,
 * control and state helpers, which all go through the window.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

CBoxAnswerer::CBoxAnswerer(std::function<ControlStates()> snapshot) : m_snapshot(std::move(snapshot))
{
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        const QCursor* cursor = QApplication::overrideCursor();
        // Recorded before the answer, since the click closes the box and may change the controls
        // and the cursor.
        boxes.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                         cursor != nullptr && cursor->shape() == Qt::WaitCursor, m_snapshot ? m_snapshot() : ControlStates{}});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->done(QMessageBox::Cancel);
    });
    m_poll.start(5);
}

CModalStep::CModalStep(std::function<bool(QWidget*)> step) : m_step(std::move(step))
{
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        if (m_done)
            return;
        // The step gets null while no modal widget is active, so it has to allow for that.
        if (m_step(QApplication::activeModalWidget())) {
            m_done = true;
            m_poll.stop();
        }
    });
    m_poll.start(5);
}

CDialogTest::CDialogTest() = default;

CDialogTest::~CDialogTest()
{
    // The window was built on *m_dlg, so it goes first; both go before the scoped driver and
    // clock.
    m_window.reset();
    m_dlg.reset();
}

void CDialogTest::Show()
{
    m_dlg = std::make_unique<CPinvaneDlg>();
    m_window = std::make_unique<CQtDialogWindow>(*FindDialogTemplate(IDD_PINVANE_DIALOG), *m_dlg, nullptr);
    m_window->Initialize();
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
}

void CDialogTest::ClickOpen(CBoxAnswerer* answerer)
{
    std::unique_ptr<CBoxAnswerer> own;
    if (answerer == nullptr) {
        // Has to exist before the click, which may not return until a box is answered. Pass an
        // answerer to inspect its boxes afterwards.
        own = std::make_unique<CBoxAnswerer>();
        answerer = own.get();
    }
    QTest::mouseClick(Button(IDC_OPEN_BUTTON), Qt::LeftButton);
}

void CDialogTest::ClickClose() { QTest::mouseClick(Button(IDC_CLOSE_BUTTON), Qt::LeftButton); }

bool CDialogTest::WaitForTicks(int ticks)
{
    // Counted from now: after 7 exchanges, 3 ticks wait for 10. Gives false after ten seconds.
    const int target = m_driver.Exchanges() + ticks;
    return QTest::qWaitFor([&] { return m_driver.Exchanges() >= target; }, 10000);
}

QPushButton* CDialogTest::Button(int id) const { return qobject_cast<QPushButton*>(m_window->Control(id)); }

QCheckBox* CDialogTest::Check(int id) const { return qobject_cast<QCheckBox*>(m_window->Control(id)); }

QComboBox* CDialogTest::Combo() const { return qobject_cast<QComboBox*>(m_window->Control(IDC_DEVICE_COMBO)); }

ControlStates CDialogTest::States() const
{
    ControlStates s{Button(IDC_OPEN_BUTTON)->isEnabled(), Button(IDC_CLOSE_BUTTON)->isEnabled(), Combo()->isEnabled(), 0};
    // Relies on the pin box ids being consecutive, from the first GPIOL Data box to the last GPIOH
    // Dir box.
    for (int id = IDC_GPIOL_DATA0; id < IDC_GPIOH_DIR0 + 8; ++id)
        s.enabledChecks += Check(id)->isEnabled() ? 1 : 0;
    return s;
}

std::vector<std::string> CDialogTest::Opened() const
{
    std::vector<std::string> names;
    for (const auto& call : m_driver.calls)
        if (call.function == "FT_OpenEx")
            names.emplace_back(call.bytes.begin(), call.bytes.end());
    return names;
}

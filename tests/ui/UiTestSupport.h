#pragma once
// The main dialog on its real Qt window, a fake driver and a virtual clock; and a helper that
// answers the modal boxes the program shows, noting what they said.
#include "driver/VirtualClock.h"
#include "res/Resource.h"
#include "tests/support/ControlStates.h"
#include "tests/support/RecordingDriver.h"
#include "ui/PinvaneDlg.h"
#include "ui/qt/QtDialogWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct ShownBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool waitCursor;       // the wait cursor was on while the box showed
    ControlStates states;  // the main dialog's controls while the box showed
};

// Answers every message box with a click on OK while it lives.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(std::function<ControlStates()> snapshot = {});
    std::vector<ShownBox> boxes;

private:
    std::function<ControlStates()> m_snapshot;
    QTimer m_poll;
};

// Calls step with the active modal widget every few milliseconds until it returns true.
class CModalStep {
public:
    explicit CModalStep(std::function<bool(QWidget*)> step);
    bool Done() const { return m_done; }

private:
    std::function<bool(QWidget*)> m_step;
    QTimer m_poll;
    bool m_done = false;
};

class CDialogTest : public ::testing::Test {
protected:
    CDialogTest();
    ~CDialogTest() override;

    // Lists the devices, builds the window, initialises and shows it.
    void Show();
    // Clicks Open with the mouse and answers whatever it shows.
    void ClickOpen(CBoxAnswerer* answerer = nullptr);
    void ClickClose();
    // Waits until the cycle has run the given number of further exchanges.
    bool WaitForTicks(int ticks);

    QPushButton* Button(int id) const;
    QCheckBox* Check(int id) const;
    QComboBox* Combo() const;
    ControlStates States() const;
    std::vector<std::string> Opened() const;  // descriptions passed to FT_OpenEx

    CRecordingDriver m_driver;
    CScopedFtDriver m_scopedDriver{m_driver};
    CVirtualClock m_clock;
    CScopedClock m_scopedClock{m_clock};
    std::unique_ptr<CPinvaneDlg> m_dlg;
    std::unique_ptr<CQtDialogWindow> m_window;
};

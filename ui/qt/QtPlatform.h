#pragma once
// The Qt toolkit behind the dialog port: modal runs of the dialogs' windows, the wait cursor,
// the program's icon, the help viewer and the application's message box.
#include "driver/MessageBox.h"
#include "ui/HelpFiles.h"
#include "ui/WindowPort.h"

#include <QString>

class QWidget;

class CQtPlatform final : public IWindowPlatform {
public:
    CQtPlatform();

    std::intptr_t RunModal(CDialog& dialog) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    IconHandle LoadAppIcon(int id) override;
    void ShowHelp(const std::string& helpFile, unsigned topic) override;

    // The notice a help request shows: where the user guide and the manual page are, and how
    // to reach the About box.
    static QString HelpNotice(const std::string& helpFile, unsigned topic);
    static QString UserGuidePath();  // empty when none is there
    static HelpFiles Help();

private:
    static QWidget* OwnerFor(const CDialog& dialog);
};

// Every message of the program: one OK button, the warning icon, the application's name as
// caption, owned by the active window.
class CQtMessageBox final : public IMessageBox {
public:
    int Show(const std::string& text, unsigned type) override;
    // Messages of one line up to this long are shown unwrapped.
    static constexpr std::size_t kOneLineMessage = 120;
};

// Installs the Qt platform and message box for as long as it lives.
class CQtToolkit {
public:
    CQtToolkit();
    ~CQtToolkit();
    CQtToolkit(const CQtToolkit&) = delete;
    CQtToolkit& operator=(const CQtToolkit&) = delete;

private:
    CQtPlatform m_platform;
    CQtMessageBox m_box;
    IWindowPlatform* m_previousPlatform;
    IMessageBox* m_previousBox;
};

#pragma once
// A dialog's window in Qt: the widgets of its template, the window services of the dialog
// port, and the window's events forwarded to the dialog's handlers.
#include "SystemMenu.h"
#include "TemplateBuilder.h"
#include "ui/Dialog.h"
#include "ui/WindowPort.h"

#include <QBasicTimer>
#include <QDialog>
#include <map>
#include <memory>
#include <vector>

class CPinMarkWidget;
class CRowNotes;
class QAbstractButton;
class QCheckBox;
class QComboBox;

class CQtDialogWindow final : public QDialog, public IDialogWindow {
public:
    // Builds the window of the dialog's template; owner may be null.
    CQtDialogWindow(const DialogTemplate& dialogTemplate, CDialog& dialog, QWidget* owner);
    ~CQtDialogWindow() override;

    // Attaches the window to its dialog and runs OnInitDialog; true focuses the first tab stop.
    void Initialize();
    // Initialize, show, and run until EndDialog; returns its result.
    int RunModal();

    // Builds, runs and destroys the dialog's window; -1 when it has no template.
    static std::intptr_t Run(CDialog& dialog, QWidget* owner);
    // The window of a dialog that runs in Qt, or null.
    static CQtDialogWindow* Of(const CDialog& dialog);

    int TemplateId() const { return m_templateId; }
    QWidget* Control(int id) const;
    const BuiltTemplate& Built() const { return m_built; }
    bool IsControlEnabled(int id) const;

    // IDialogWindow
    bool HasControl(int id) const override;
    void EnableControl(int id, bool enable) override;
    void SetControlText(int id, const std::string& text) override;
    int GetCheck(int id) const override;
    void SetCheck(int id, int state) override;
    void SetMark(int id, PinMark mark) override;
    // The mark of a check box, or null when it never had one.
    CPinMarkWidget* MarkOf(int id) const;
    void SetControlToolTip(int id, const std::string& text) override;
    void SetControlDescription(int id, const std::string& text) override;
    void SetControlNote(int id, const std::string& text) override;
    // The notes beside the rows, or null when the dialog has set none.
    const CRowNotes* Notes() const { return m_notes.get(); }
    int ComboAddString(int id, const std::string& text) override;
    int ComboSetItemData(int id, int index, std::intptr_t data) override;
    std::intptr_t ComboGetItemData(int id, int index) const override;
    int ComboSetCurSel(int id, int index) override;
    int ComboGetCurSel(int id) const override;
    int ComboGetCount(int id) const override;
    void ComboResetContent(int id) override;
    int ComboSetItemToolTip(int id, int index, const std::string& text) override;
    bool ComboGetDroppedState(int id) const override;
    bool SetTimer(int timerId, unsigned periodMs) override;
    bool KillTimer(int timerId) override;
    void SetIcon(IconHandle icon, bool big) override;
    void EndDialog(int result) override;
    bool HasSystemMenu() const override { return true; }
    void AppendSystemMenuSeparator() override;
    void AppendSystemMenuItem(unsigned command, const std::string& text) override;
    void EnableSystemMenuItem(unsigned command, bool enable) override;
    void DefaultSysCommand(unsigned command, std::intptr_t param) override;

    void done(int result) override;
    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // A check box and its state as the window last saw it (kUnchecked, kChecked, kIndeterminate).
    struct CheckEntry {
        int id;
        int state;
        bool tristate;  // it has had the third state since the program last set it
        QCheckBox* box;
    };

    QAbstractButton* Button(int id) const;
    QComboBox* Combo(int id) const;
    CheckEntry* Check(int id);
    const CheckEntry* Check(int id) const;

    CDialog& m_dialog;
    int m_templateId;
    BuiltTemplate m_built;
    CSystemMenu m_systemMenu;
    std::map<int, std::unique_ptr<QBasicTimer>> m_timers;
    std::map<int, CPinMarkWidget*> m_marks;  // children of the window, made on first use
    DialogTemplate m_template;
    std::unique_ptr<CRowNotes> m_notes;  // made on first use
    // The check boxes by id, with their states kept current by their stateChanged: the pin cycle
    // reads 32 boxes and sets 16 every 50 ms, and going to the widgets for each (whose memory is
    // cold by then) cost more than all the rest of a tick with the pins steady.
    std::vector<CheckEntry> m_checks;
    bool m_ended = false;
    bool m_inExec = false;
    bool m_ending = false;
};

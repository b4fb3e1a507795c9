#pragma once
// The dialog base: a template number, a window while it runs, and the routing of the window's
// events to overridable handlers. Derived dialogs override the handlers they own and pass
// everything else back to this class, which gives the platform's default behaviour.
#include "WindowPort.h"

#include <cstdint>
#include <string>

class CComboBox;
class CDialog;

// One run of a dialog's data exchange.
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};

// Binds the control with the given id to a control member; fails the exchange when the
// window has no such control.
void DDX_Control(CDataExchange* pDX, int id, CComboBox& control);

class CDialog {
public:
    explicit CDialog(int templateId, CDialog* parent = nullptr);
    virtual ~CDialog();

    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog modally; returns the result given to EndDialog, or -1.
    virtual std::intptr_t DoModal();

    int TemplateId() const { return m_nIDTemplate; }
    CDialog* Parent() const { return m_pParentWnd; }
    IDialogWindow* Window() const { return m_pWindow; }

    // The toolkit layer attaches the window before OnInitDialog and detaches it when the
    // window goes away.
    void Attach(IDialogWindow* window) { m_pWindow = window; }
    void Detach() { m_pWindow = nullptr; }

    // Event handlers, called by the toolkit layer.
    virtual bool OnInitDialog();
    virtual void OnCommand(int id);
    virtual void OnSysCommand(unsigned id, std::intptr_t param);
    virtual void OnTimer(std::uintptr_t id);
    virtual void OnHelp();
    // F5, the desktop's key for "show it again"; the base does nothing.
    virtual void OnRefresh();
    // A control's notification (kComboSelChange, ...); the base does nothing.
    virtual void OnControlNotify(int id, unsigned code);

    bool UpdateData(bool saveAndValidate = true);
    void EndDialog(int result);

    void EnableDlgItem(int id, bool enable);
    void SetDlgItemText(int id, const std::string& text);
    int IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, int state);
    void SetDlgItemMark(int id, PinMark mark);
    // The control's tooltip, and the same as its description for assistive tools.
    void SetDlgItemToolTip(int id, const std::string& text);
    void SetDlgItemNote(int id, const std::string& text);
    bool SetTimer(int timerId, unsigned periodMs);
    bool KillTimer(int timerId);
    void SetIcon(IconHandle icon, bool big);
    void BeginWaitCursor();
    void EndWaitCursor();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

private:
    int m_nIDTemplate;
    CDialog* m_pParentWnd;
    IDialogWindow* m_pWindow = nullptr;
};

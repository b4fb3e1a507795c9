/*
 * Gives dialogs their default behaviour and passes their calls on to the attached window. Commands
 * reach OnOK or OnCancel, which end the run through EndDialog; UpdateData runs the virtual
 * DoDataExchange in either direction. Calls that need the window do nothing, or return false or
 * unchecked, while none is attached, so handlers may run before Attach or after Detach.
 */
#include "Dialog.h"

#include "ComboBox.h"
#include "WinApp.h"
#include "res/Resource.h"

void DDX_Control(CDataExchange* pDX, int id, CComboBox& control)
{
    IDialogWindow* window = pDX->m_pDlgWnd->Window();
    if (window == nullptr || !window->HasControl(id)) {
        // The failure is only recorded: the exchange goes on to its other controls, `control`
        // keeps whatever binding it had, and UpdateData returns false at the end.
        pDX->m_bFailed = true;
        return;
    }
    control.Bind(window, id);
}

CDialog::CDialog(int templateId, CDialog* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

std::intptr_t CDialog::DoModal() { return WindowPlatform().RunModal(*this); }

bool CDialog::OnInitDialog()
{
    // The result is dropped, so a control that fails to bind does not stop the dialog from
    // opening.
    UpdateData(false);
    return true;
}

void CDialog::OnCommand(int id)
{
    // Other ids are ignored here; a derived dialog handles its own and passes these two on, or its
    // buttons stop closing it.
    if (id == IDOK_COMMAND)
        OnOK();
    else if (id == IDCANCEL_COMMAND)
        OnCancel();
}

void CDialog::OnSysCommand(unsigned id, std::intptr_t param)
{
    if (m_pWindow != nullptr)
        m_pWindow->DefaultSysCommand(id, param);
}

void CDialog::OnTimer(std::uintptr_t) {}

// The topic is 0x20000 plus the template number, so template 100 (0x64) asks for 0x20064.
void CDialog::OnHelp()
{
    // Like every dialog without a help handler of its own: the application's help for the
    // topic of this template.
    if (CWinApp* app = AfxGetApp())
        app->OnHelp(0x20000u + static_cast<unsigned>(m_nIDTemplate));
}

void CDialog::OnRefresh() {}

void CDialog::OnControlNotify(int id, unsigned code)
{
    (void)id;
    (void)code;
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    // Each run starts with a fresh failure flag, so an earlier failed exchange does not affect
    // this one.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::EndDialog(int result)
{
    if (m_pWindow != nullptr)
        m_pWindow->EndDialog(result);
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open. OnCancel runs no exchange, so it can close the
    // dialog even then.
    if (UpdateData(true))
        EndDialog(IDOK_COMMAND);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL_COMMAND); }

void CDialog::EnableDlgItem(int id, bool enable)
{
    if (m_pWindow != nullptr)
        m_pWindow->EnableControl(id, enable);
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    if (m_pWindow != nullptr)
        m_pWindow->SetControlText(id, text);
}

int CDialog::IsDlgButtonChecked(int id) const { return m_pWindow != nullptr ? m_pWindow->GetCheck(id) : kUnchecked; }

void CDialog::CheckDlgButton(int id, int state)
{
    if (m_pWindow != nullptr)
        m_pWindow->SetCheck(id, state);
}

void CDialog::SetDlgItemMark(int id, PinMark mark)
{
    if (m_pWindow != nullptr)
        m_pWindow->SetMark(id, mark);
}

void CDialog::SetDlgItemToolTip(int id, const std::string& text)
{
    if (m_pWindow != nullptr) {
        m_pWindow->SetControlToolTip(id, text);
        m_pWindow->SetControlDescription(id, text);
    }
}

void CDialog::SetDlgItemNote(int id, const std::string& text)
{
    if (m_pWindow != nullptr)
        m_pWindow->SetControlNote(id, text);
}

bool CDialog::SetTimer(int timerId, unsigned periodMs) { return m_pWindow != nullptr && m_pWindow->SetTimer(timerId, periodMs); }

bool CDialog::KillTimer(int timerId) { return m_pWindow != nullptr && m_pWindow->KillTimer(timerId); }

void CDialog::SetIcon(IconHandle icon, bool big)
{
    if (m_pWindow != nullptr)
        m_pWindow->SetIcon(icon, big);
}

// The wait cursor belongs to the platform, not the window, so it needs no attached window.
void CDialog::BeginWaitCursor() { WindowPlatform().BeginWaitCursor(); }

void CDialog::EndWaitCursor() { WindowPlatform().EndWaitCursor(); }

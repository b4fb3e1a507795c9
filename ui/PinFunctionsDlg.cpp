/*
 * Keeps the finished text from construction until OnInitDialog, when the control exists to take
 * it.
 */
#include "PinFunctionsDlg.h"

#include "res/Resource.h"

CPinFunctionsDlg::CPinFunctionsDlg(std::string text) : CDialog(IDD_PIN_FUNCTIONS), m_text(std::move(text)) {}

bool CPinFunctionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PIN_FUNCTIONS_TEXT, m_text);
    return true;
}

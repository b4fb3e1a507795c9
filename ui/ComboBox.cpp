/*
 * Forwards each combo box call to the dialog window under the bound control id. Until Bind has
 * supplied a window, the calls do nothing and return an error or neutral result.
 */
#include "ComboBox.h"

int CComboBox::AddString(const std::string& text)
{
    return m_pWindow != nullptr ? m_pWindow->ComboAddString(m_nID, text) : kComboError;
}

// The pointer is stored as an integer and read back through GetItemData, so the object must
// outlive the item that refers to it.
int CComboBox::SetItemDataPtr(int index, void* data)
{
    return m_pWindow != nullptr ? m_pWindow->ComboSetItemData(m_nID, index, reinterpret_cast<std::intptr_t>(data)) : kComboError;
}

std::intptr_t CComboBox::GetItemData(int index) const
{
    return m_pWindow != nullptr ? m_pWindow->ComboGetItemData(m_nID, index) : kComboError;
}

int CComboBox::SetCurSel(int index) { return m_pWindow != nullptr ? m_pWindow->ComboSetCurSel(m_nID, index) : kComboError; }

int CComboBox::GetCurSel() const { return m_pWindow != nullptr ? m_pWindow->ComboGetCurSel(m_nID) : kComboError; }

// Zero rather than kComboError, so that a loop over the items of an unbound box runs no rounds.
int CComboBox::GetCount() const { return m_pWindow != nullptr ? m_pWindow->ComboGetCount(m_nID) : 0; }

int CComboBox::SetItemToolTip(int index, const std::string& text)
{
    return m_pWindow != nullptr ? m_pWindow->ComboSetItemToolTip(m_nID, index, text) : kComboError;
}

bool CComboBox::GetDroppedState() const { return m_pWindow != nullptr && m_pWindow->ComboGetDroppedState(m_nID); }

void CComboBox::ResetContent()
{
    if (m_pWindow != nullptr)
        m_pWindow->ComboResetContent(m_nID);
}

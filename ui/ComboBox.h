#pragma once
// A combo-box member of a dialog, bound to its control by the data exchange.
#include "WindowPort.h"

#include <cstdint>
#include <string>

class CComboBox {
public:
    void Bind(IDialogWindow* window, int id)
    {
        m_pWindow = window;
        m_nID = id;
    }

    int AddString(const std::string& text);
    int SetItemDataPtr(int index, void* data);
    std::intptr_t GetItemData(int index) const;
    int SetCurSel(int index);
    int GetCurSel() const;
    int GetCount() const;
    void ResetContent();
    int SetItemToolTip(int index, const std::string& text);
    bool GetDroppedState() const;

private:
    IDialogWindow* m_pWindow = nullptr;
    int m_nID = 0;
};

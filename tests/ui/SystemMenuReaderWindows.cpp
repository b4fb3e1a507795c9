#include "SystemMenuReader.h"

#include <string>
#include <windows.h>

namespace {

HMENU NativeMenu(CQtDialogWindow& window) { return GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE); }

}  // namespace

std::vector<AddedMenuItem> AddedSystemMenuItems(CQtDialogWindow& window)
{
    std::vector<AddedMenuItem> items;
    HMENU menu = NativeMenu(window);
    const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
    // The system's own commands are at 0xF000 and above (wine adds one after Close); what
    // follows the last of them was added.
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
        info.dwTypeData = text;
        info.cch = static_cast<UINT>(std::size(text));
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        if (info.wID >= 0xF000)
            items.clear();
        else if (info.fType & MFT_SEPARATOR)
            items.push_back({QStringLiteral("-"), 0});
        else
            items.push_back({QString::fromWCharArray(text), info.wID, (info.fState & MFS_GRAYED) == 0});
    }
    return items;
}

void ChooseSystemMenuItem(CQtDialogWindow& window, const QString& text)
{
    for (const AddedMenuItem& item : AddedSystemMenuItems(window)) {
        if (item.text == text) {
            // What the system menu sends for a chosen item, through the window's procedure.
            SendMessageW(reinterpret_cast<HWND>(window.winId()), WM_SYSCOMMAND, item.command, 0);
            return;
        }
    }
}

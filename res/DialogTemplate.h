#pragma once
// Dialog templates as data: the dialog's frame and its controls in template order, which is
// also the tab order. Positions and sizes are in dialog units of the template's font.
#include <cstdint>
#include <string>
#include <vector>

// TextView: several lines of read-only text that scroll.
enum class ControlKind { PushButton, CheckBox, GroupBox, Text, Icon, ComboBox, TextView };

// The style bits the toolkit layer looks at, with their Win32 values.
namespace style {
constexpr std::uint32_t kTabStop = 0x00010000;    // WS_TABSTOP
constexpr std::uint32_t kGroup = 0x00020000;      // WS_GROUP
constexpr std::uint32_t kVScroll = 0x00200000;    // WS_VSCROLL
constexpr std::uint32_t kDefPushButton = 0x0001;  // BS_DEFPUSHBUTTON
constexpr std::uint32_t kAutoCheckBox = 0x0003;   // BS_AUTOCHECKBOX
constexpr std::uint32_t kNoPrefix = 0x0080;       // SS_NOPREFIX
constexpr std::uint32_t kDropDownList = 0x0003;   // CBS_DROPDOWNLIST
constexpr std::uint32_t kSort = 0x0100;           // CBS_SORT
// Dialog frame.
constexpr std::uint32_t kPopup = 0x80000000;        // WS_POPUP
constexpr std::uint32_t kCaption = 0x00C00000;      // WS_CAPTION: the title bar
constexpr std::uint32_t kModalFrame = 0x00000080;   // DS_MODALFRAME
constexpr std::uint32_t kSetFont = 0x00000040;      // DS_SETFONT: the font is given in the template
constexpr std::uint32_t kVisible = 0x10000000;      // WS_VISIBLE
constexpr std::uint32_t kMinimizeBox = 0x00020000;  // WS_MINIMIZEBOX
constexpr std::uint32_t kSysMenu = 0x00080000;      // WS_SYSMENU
constexpr std::uint32_t kAppWindow = 0x00040000;    // WS_EX_APPWINDOW
}  // namespace style

struct DialogControl {
    ControlKind kind;
    int id;            // -1: never addressed
    std::string text;  // for an icon: empty
    std::uint32_t style;
    int x, y, cx, cy;
    int resource = 0;       // for an icon: the icon's resource number
    std::string name = {};  // what screen readers call it; empty: its text
};

struct DialogTemplate {
    int id;
    std::string caption;
    std::string fontFace;
    int pointSize;
    int x, y, cx, cy;
    std::uint32_t style;
    std::uint32_t exStyle;
    std::vector<DialogControl> controls;
};

// The template with the given number, or null.
const DialogTemplate* FindDialogTemplate(int id);

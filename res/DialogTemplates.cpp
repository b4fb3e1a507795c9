// Templates 102 (the main dialog), 100 (the About box) and 103 (the Pin functions view).
#include "DialogTemplate.h"
#include "PinvaneVersion.h"

#include "Resource.h"

namespace {

using style::kAutoCheckBox;
using style::kGroup;
using style::kTabStop;

// Positions are in units of this font, so another face or point size rescales both dialogs.
constexpr const char* kFont = "MS UI Gothic";
// What both dialogs' frames have: a pop-up with a title bar, a system menu and a modal frame,
// whose font the template names.
constexpr std::uint32_t kDialogFrame = style::kPopup | style::kCaption | style::kSysMenu | style::kModalFrame | style::kSetFont;

// Captions, the eight bit rows and the two columns of one pin group.
void AddPinGroup(std::vector<DialogControl>& c, const std::string& group, int bitX, int dirX, int dataX, int dirId, int dataId)
{
    c.push_back({ControlKind::Text, IDC_STATIC, "Dir", kGroup, dirX, 84, 10, 8});
    c.push_back({ControlKind::Text, IDC_STATIC, "Data", kGroup, dataX, 84, 15, 8});
    // Rows are 11 units apart: Bit0 is at 96 and Bit7 at 173, ending at 181, inside the group box
    // that ends at 192.
    for (int i = 0; i < 8; ++i)
        c.push_back({ControlKind::Text, IDC_STATIC, "Bit" + std::to_string(i), kGroup, bitX, 96 + 11 * i, 13, 8});
    // The whole Dir column is added before the Data column, so Tab runs down one and then the
    // other. The ids must be consecutive: bit 3 is dirId + 3. The boxes have no text of their own,
    // so each gets a name for screen readers.
    for (int i = 0; i < 8; ++i)
        c.push_back({ControlKind::CheckBox, dirId + i, "", kAutoCheckBox | kTabStop, dirX, 96 + 11 * i, 16, 8, 0,
                     group + " Dir Bit" + std::to_string(i)});
    for (int i = 0; i < 8; ++i)
        c.push_back({ControlKind::CheckBox, dataId + i, "", kAutoCheckBox | kTabStop, dataX, 96 + 11 * i, 16, 8, 0,
                     group + " Data Bit" + std::to_string(i)});
}

DialogTemplate MainDialog()
{
    DialogTemplate t{
        IDD_PINVANE_DIALOG, "Pinvane", kFont, 9, 0, 0, 170, 199, kDialogFrame | style::kVisible | style::kMinimizeBox,
        style::kAppWindow,  {}};
    auto& c = t.controls;
    c.push_back({ControlKind::PushButton, IDC_OPEN_BUTTON, "Open(&O)", kTabStop, 15, 20, 48, 14, 0, "Open"});
    c.push_back({ControlKind::PushButton, IDC_CLOSE_BUTTON, "Close(&C)", kTabStop, 15, 36, 48, 14, 0, "Close"});
    c.push_back({ControlKind::Text, IDC_STATIC, "Device Name :", kGroup, 72, 24, 78, 8});
    c.push_back({ControlKind::ComboBox, IDC_DEVICE_COMBO, "", style::kDropDownList | style::kSort | style::kVScroll | kTabStop,
                 72, 36, 78, 66, 0, "Device Name"});
    // What the list cannot show (no device, access denied, ...); one line under the buttons and
    // the list, inside the group box.
    c.push_back({ControlKind::Text, IDC_DEVICE_STATUS, "", style::kNoPrefix, 12, 50, 146, 8, 0, "Device list status"});
    c.push_back({ControlKind::GroupBox, IDC_STATIC, "Device", 0, 6, 6, 156, 54});
    AddPinGroup(c, "GPIOL", 12, 36, 60, IDC_GPIOL_DIR0, IDC_GPIOL_DATA0);
    c.push_back({ControlKind::GroupBox, IDC_GPIOL_GROUP, "GPIOL", 0, 6, 66, 78, 126});
    AddPinGroup(c, "GPIOH", 97, 115, 139, IDC_GPIOH_DIR0, IDC_GPIOH_DATA0);
    c.push_back({ControlKind::GroupBox, IDC_GPIOH_GROUP, "GPIOH", 0, 90, 66, 72, 126});
    return t;
}

DialogTemplate AboutBox()
{
    DialogTemplate t{IDD_ABOUTBOX, "バージョン情報 Pinvane", kFont, 9, 0, 0, 235, 55, kDialogFrame, 0, {}};
    auto& c = t.controls;
    // The icon is found by its resource number, the field after the size, so its text stays empty.
    c.push_back({ControlKind::Icon, IDC_STATIC, "", 0, 11, 17, 18, 21, IDR_MAINFRAME, "Pinvane icon"});
    c.push_back(
        {ControlKind::Text, IDC_STATIC, "Pinvane Version " PINVANE_VERSION_TEXT, style::kNoPrefix | kGroup, 40, 10, 119, 8});
    c.push_back({ControlKind::Text, IDC_STATIC, "FTDI MPSSE GPIO ピンテスター", kGroup, 40, 25, 119, 11});
    // The default button, which Enter presses, and the only tab stop in this box.
    c.push_back({ControlKind::PushButton, IDOK_COMMAND, "OK", style::kDefPushButton | kTabStop | kGroup, 178, 7, 50, 16});
    return t;
}

// What the EEPROM does to the pins, as text to read and copy; OK, Enter or Esc closes it.
DialogTemplate PinFunctions()
{
    DialogTemplate t{IDD_PIN_FUNCTIONS, "Pin functions", kFont, 9, 0, 0, 320, 200, kDialogFrame, 0, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::TextView, IDC_PIN_FUNCTIONS_TEXT, "", kTabStop, 7, 7, 306, 166, 0, "Pin functions"});
    c.push_back({ControlKind::PushButton, IDOK_COMMAND, "OK", style::kDefPushButton | kTabStop | kGroup, 263, 179, 50, 14});
    return t;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(int id)
{
    static const DialogTemplate kMain = MainDialog();
    static const DialogTemplate kAbout = AboutBox();
    static const DialogTemplate kPinFunctions = PinFunctions();
    if (id == IDD_PINVANE_DIALOG)
        return &kMain;
    if (id == IDD_ABOUTBOX)
        return &kAbout;
    if (id == IDD_PIN_FUNCTIONS)
        return &kPinFunctions;
    return nullptr;
}

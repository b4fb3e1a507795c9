#pragma once
// What the dialogs need of a windowing toolkit, addressed like a dialog template: controls by
// id, timers by id. The dialog logic runs on these two interfaces only; the toolkit layer
// implements them and forwards the window's events to the dialog.
#include "PinMark.h"

#include <cstdint>
#include <string>

class CDialog;

// The names below are our own, clear of the Windows headers' macros and types (Qt includes
// those on Windows); the values are Windows' own.

// An icon of the program's resources; 0 when none could be loaded.
using IconHandle = std::intptr_t;

// Check-box states.
constexpr int kUnchecked = 0;
constexpr int kChecked = 1;
constexpr int kIndeterminate = 2;

// What combo-box operations return for a missing item.
constexpr int kComboError = -1;

// What a drop-down list tells its dialog, with the platform's codes.
constexpr unsigned kComboSelChange = 1;  // the user chose an item (mouse or keyboard)
constexpr unsigned kComboCloseUp = 8;    // the dropped-down list has closed

// System commands that have a default meaning.
constexpr unsigned kSysMinimize = 0xF020;
constexpr unsigned kSysClose = 0xF060;
constexpr unsigned kSysRestore = 0xF120;

// One dialog's window.
class IDialogWindow {
public:
    virtual ~IDialogWindow() = default;

    virtual bool HasControl(int id) const = 0;
    virtual void EnableControl(int id, bool enable) = 0;

    // A static text's, a group box's title, a text view's whole text.
    virtual void SetControlText(int id, const std::string& text) = 0;

    virtual int GetCheck(int id) const = 0;
    virtual void SetCheck(int id, int state) = 0;
    // Marks a check box (or takes its mark away); a window without marks ignores it.
    virtual void SetMark(int id, PinMark mark)
    {
        (void)id;
        (void)mark;
    }
    // The text shown when the pointer rests on a control, and what assistive tools read as its
    // description; empty takes it away. A window without them ignores both.
    virtual void SetControlToolTip(int id, const std::string& text)
    {
        (void)id;
        (void)text;
    }
    virtual void SetControlDescription(int id, const std::string& text)
    {
        (void)id;
        (void)text;
    }
    // A short text beside a control's row, in a column that the window adds right of its
    // template (one column for each column of noted controls, headed by their group's caption);
    // the template's own controls stay as they are. Empty leaves the place blank. A window
    // without notes ignores it.
    virtual void SetControlNote(int id, const std::string& text)
    {
        (void)id;
        (void)text;
    }

    // A sorted list: the text lands where it sorts; returns its index, or kComboError.
    virtual int ComboAddString(int id, const std::string& text) = 0;
    virtual int ComboSetItemData(int id, int index, std::intptr_t data) = 0;
    virtual std::intptr_t ComboGetItemData(int id, int index) const = 0;  // kComboError for no such item
    virtual int ComboSetCurSel(int id, int index) = 0;                    // kComboError for index -1 or none
    virtual int ComboGetCurSel(int id) const = 0;                         // kComboError when none is selected
    virtual int ComboGetCount(int id) const = 0;
    virtual void ComboResetContent(int id) = 0;  // every item gone, nothing selected
    // The text shown when the pointer rests on an item; the box shows its selected item's.
    virtual int ComboSetItemToolTip(int id, int index, const std::string& text) = 0;
    // Whether the list is dropped down just now.
    virtual bool ComboGetDroppedState(int id) const = 0;

    // A periodic timer delivered to the dialog's OnTimer; starting a running id restarts it.
    virtual bool SetTimer(int timerId, unsigned periodMs) = 0;
    virtual bool KillTimer(int timerId) = 0;

    virtual void SetIcon(IconHandle icon, bool big) = 0;
    virtual void EndDialog(int result) = 0;

    // The window's system menu, where the toolkit has one: appends a separator or a command item.
    virtual bool HasSystemMenu() const = 0;
    virtual void AppendSystemMenuSeparator() = 0;
    virtual void AppendSystemMenuItem(unsigned command, const std::string& text) = 0;
    virtual void EnableSystemMenuItem(unsigned command, bool enable) = 0;
    // What the window does with a system command nobody handled: close, minimise, restore.
    virtual void DefaultSysCommand(unsigned command, std::intptr_t param) = 0;
};

// The toolkit as a whole.
class IWindowPlatform {
public:
    virtual ~IWindowPlatform() = default;

    // Builds the dialog's window from its template, calls OnInitDialog, runs it modally and
    // returns the result given to EndDialog; -1 when the window could not be made.
    virtual std::intptr_t RunModal(CDialog& dialog) = 0;

    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual IconHandle LoadAppIcon(int id) = 0;
    // The application's help viewer for one topic of the help file.
    virtual void ShowHelp(const std::string& helpFile, unsigned topic) = 0;
};

// The installed toolkit. Until one is installed, dialogs cannot run (RunModal gives -1).
IWindowPlatform& WindowPlatform();
// Installs a toolkit (not owned; null goes back to none) and returns the previous one.
IWindowPlatform* SetWindowPlatform(IWindowPlatform* platform);

#pragma once
// The window port without a toolkit: a dialog's controls as plain state, timers that fire when
// the test says, and a platform that records what the dialogs ask of it. The dialog logic runs
// on it wherever the core runs.
#include "ui/Dialog.h"
#include "ui/WindowPort.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct DialogTemplate;

class CFakeWindow final : public IDialogWindow {
public:
    // The controls of the dialog's template, all enabled and unchecked, the list empty.
    CFakeWindow(const DialogTemplate& dialogTemplate, CDialog& dialog);
    ~CFakeWindow() override;

    // Attaches the window and runs OnInitDialog, as a toolkit does before it shows the window.
    void Initialize();

    // What a user can do: press an enabled button, toggle an enabled check box (which tells the
    // dialog once it has toggled, as a click does).
    void Click(int id);
    // Picks the list's item with the text, as a user would; false when there is none.
    bool Select(int id, const std::string& text);
    bool SelectItem(int id, int index);
    // Drops the list down, or closes it again, as a user would.
    void DropDown(int id, bool down);
    // The timer's period passes once: its OnTimer, when the timer runs.
    void Fire(int timerId);

    bool IsEnabled(int id) const;
    bool TimerRunning(int timerId) const { return m_timers.count(timerId) != 0; }
    unsigned TimerPeriod(int timerId) const;
    std::vector<std::string> Items(int id) const;
    std::string ToolTip(int id, int index) const;
    std::string Text(int id) const;  // a static text's, as the dialog set it
    std::string ControlToolTip(int id) const;
    std::string ControlDescription(int id) const;
    // The note beside a control, and whether the dialog has set one.
    std::string Note(int id) const;
    bool HasNote(int id) const;
    bool SystemMenuItemEnabled(unsigned command) const { return m_greyedItems.count(command) == 0; }
    bool Ended() const { return m_ended; }
    int Result() const { return m_result; }
    const std::vector<std::string>& SystemMenu() const { return m_systemMenu; }  // "-" for a separator

    bool HasControl(int id) const override;
    void EnableControl(int id, bool enable) override;
    void SetControlText(int id, const std::string& text) override;
    void SetControlToolTip(int id, const std::string& text) override;
    void SetControlDescription(int id, const std::string& text) override;
    void SetControlNote(int id, const std::string& text) override { m_notes[id] = text; }
    int GetCheck(int id) const override;
    void SetCheck(int id, int state) override;
    int ComboAddString(int id, const std::string& text) override;
    int ComboSetItemData(int id, int index, std::intptr_t data) override;
    std::intptr_t ComboGetItemData(int id, int index) const override;
    int ComboSetCurSel(int id, int index) override;
    int ComboGetCurSel(int id) const override;
    int ComboGetCount(int id) const override;
    int ComboSetItemToolTip(int id, int index, const std::string& text) override;
    bool ComboGetDroppedState(int id) const override;
    void ComboResetContent(int id) override;
    bool SetTimer(int timerId, unsigned periodMs) override;
    bool KillTimer(int timerId) override;
    void SetIcon(IconHandle, bool) override {}
    void EndDialog(int result) override;
    bool HasSystemMenu() const override { return true; }
    void AppendSystemMenuSeparator() override { m_systemMenu.emplace_back("-"); }
    void AppendSystemMenuItem(unsigned, const std::string& text) override { m_systemMenu.push_back(text); }
    void EnableSystemMenuItem(unsigned command, bool enable) override
    {
        if (enable)
            m_greyedItems.erase(command);
        else
            m_greyedItems.insert(command);
    }
    void DefaultSysCommand(unsigned command, std::intptr_t param) override;

private:
    struct Control {
        bool enabled = true;
        bool checkBox = false;
        int check = kUnchecked;
        struct Item {
            std::string text;
            std::intptr_t data = 0;
            std::string toolTip;
        };
        std::vector<Item> items;  // a list's
        int selected = kComboError;
        bool droppedDown = false;
        std::string text;  // a static text's
        std::string toolTip;
        std::string description;  // for assistive tools
    };
    Control* Find(int id);
    const Control* Find(int id) const;

    CDialog& m_dialog;
    std::map<int, Control> m_controls;
    std::map<int, unsigned> m_timers;
    std::map<int, std::string> m_notes;
    std::vector<std::string> m_systemMenu;
    std::set<unsigned> m_greyedItems;
    bool m_ended = false;
    int m_result = 0;
};

// The platform: modal runs of other dialogs are recorded and end at once with IDOK; the wait
// cursor is a depth that a message box can read while it shows.
class CFakeWindowPlatform final : public IWindowPlatform {
public:
    CFakeWindowPlatform();
    ~CFakeWindowPlatform() override;
    CFakeWindowPlatform(const CFakeWindowPlatform&) = delete;
    CFakeWindowPlatform& operator=(const CFakeWindowPlatform&) = delete;

    std::intptr_t RunModal(CDialog& dialog) override;
    void BeginWaitCursor() override { ++waitCursor; }
    void EndWaitCursor() override { --waitCursor; }
    IconHandle LoadAppIcon(int id) override { return id; }
    void ShowHelp(const std::string& helpFile, unsigned topic) override { help.emplace_back(helpFile, topic); }

    int waitCursor = 0;
    std::vector<int> modalRuns;  // template numbers
    // Called with each dialog run modally, before the run ends (to look at it on a window).
    std::function<void(CDialog&)> onModalRun;
    std::vector<std::pair<std::string, unsigned>> help;

private:
    IWindowPlatform* m_previous;
};

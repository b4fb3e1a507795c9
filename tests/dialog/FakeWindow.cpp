/*
 * Holds a dialog's controls, timers and notes in maps and turns a test's actions into the calls a
 * toolkit would make on the dialog. Click, SelectItem and DropDown change the state first and
 * notify the dialog afterwards, so a handler that reads the window back finds the new state. The
 * port's setters change state and notify nobody. Only Initialize attaches the window, so it has to
 * run before any user action. Control lookups go through Find; an unknown control id is ignored or
 * gives a neutral value, except in Click, which throws.
 */
#include "FakeWindow.h"

#include "res/DialogTemplate.h"
#include "res/Resource.h"

#include <algorithm>
#include <stdexcept>

CFakeWindow::CFakeWindow(const DialogTemplate& dialogTemplate, CDialog& dialog) : m_dialog(dialog)
{
    for (const DialogControl& control : dialogTemplate.controls) {
        // Controls with this id get no entry, so HasControl denies them and setters on them do
        // nothing.
        if (control.id == IDC_STATIC)
            continue;
        // Indexing the map makes the entry with the header's defaults. Of the kind, only the check
        // box is kept, because Click and SetCheck treat it differently.
        m_controls[control.id].checkBox = control.kind == ControlKind::CheckBox;
    }
}

CFakeWindow::~CFakeWindow()
{
    // Detaches only while the dialog still points here: a window that was never initialized, or
    // was replaced by another, must not cut the dialog off from its current one.
    if (m_dialog.Window() == this)
        m_dialog.Detach();
}

void CFakeWindow::Initialize()
{
    // The dialog fills its controls through the attached window, so this comes first. If
    // OnInitDialog throws, the window stays attached until the destructor detaches it.
    m_dialog.Attach(this);
    m_dialog.OnInitDialog();
}

CFakeWindow::Control* CFakeWindow::Find(int id)
{
    const auto it = m_controls.find(id);
    return it != m_controls.end() ? &it->second : nullptr;
}

// The cast is sound because the other overload only looks up and changes nothing.
const CFakeWindow::Control* CFakeWindow::Find(int id) const { return const_cast<CFakeWindow*>(this)->Find(id); }

void CFakeWindow::Click(int id)
{
    Control* control = Find(id);
    // A wrong id throws, so that a test can't pass by clicking nothing; a disabled control is a
    // legitimate case and swallows the click.
    if (control == nullptr)
        throw std::invalid_argument("no control " + std::to_string(id));
    if (!control->enabled)
        return;
    // Any state other than kUnchecked turns into kUnchecked.
    if (control->checkBox)
        control->check = control->check == kUnchecked ? kChecked : kUnchecked;
    m_dialog.OnCommand(id);
}

bool CFakeWindow::Select(int id, const std::string& text)
{
    Control* control = Find(id);
    if (control == nullptr || !control->enabled)
        return false;
    // Texts must match exactly. Of several equal items the first is taken; SelectItem reaches the
    // others by index.
    for (std::size_t i = 0; i < control->items.size(); ++i) {
        if (control->items[i].text == text)
            return SelectItem(id, static_cast<int>(i));
    }
    return false;
}

bool CFakeWindow::SelectItem(int id, int index)
{
    Control* control = Find(id);
    if (control == nullptr || !control->enabled || index < 0 || index >= static_cast<int>(control->items.size()))
        return false;
    // The dialog is notified even when this item was selected already.
    control->selected = index;
    m_dialog.OnControlNotify(id, kComboSelChange);
    return true;
}

void CFakeWindow::DropDown(int id, bool down)
{
    Control* control = Find(id);
    // Asking for the state the list already has returns here, so closing twice sends one
    // kComboCloseUp.
    if (control == nullptr || !control->enabled || control->droppedDown == down)
        return;
    control->droppedDown = down;
    if (!down)
        m_dialog.OnControlNotify(id, kComboCloseUp);
}

bool CFakeWindow::ComboGetDroppedState(int id) const
{
    const Control* control = Find(id);
    return control != nullptr && control->droppedDown;
}

void CFakeWindow::Fire(int timerId)
{
    // The entry stays after firing, so the timer repeats until KillTimer or EndDialog removes it.
    if (TimerRunning(timerId))
        m_dialog.OnTimer(static_cast<std::uintptr_t>(timerId));
}

bool CFakeWindow::IsEnabled(int id) const
{
    const Control* control = Find(id);
    return control != nullptr && control->enabled;
}

unsigned CFakeWindow::TimerPeriod(int timerId) const
{
    const auto it = m_timers.find(timerId);
    // A timer set with period 0 also reads as 0; TimerRunning tells the two apart.
    return it != m_timers.end() ? it->second : 0;
}

std::vector<std::string> CFakeWindow::Items(int id) const
{
    std::vector<std::string> texts;
    if (const Control* control = Find(id))
        for (const auto& item : control->items)
            texts.push_back(item.text);
    return texts;
}

bool CFakeWindow::HasControl(int id) const { return Find(id) != nullptr; }

void CFakeWindow::EnableControl(int id, bool enable)
{
    if (Control* control = Find(id))
        control->enabled = enable;
}

int CFakeWindow::GetCheck(int id) const
{
    const Control* control = Find(id);
    return control != nullptr ? control->check : kUnchecked;
}

void CFakeWindow::SetCheck(int id, int state)
{
    if (Control* control = Find(id); control != nullptr && control->checkBox)
        control->check = state;
}

int CFakeWindow::ComboAddString(int id, const std::string& text)
{
    Control* control = Find(id);
    if (control == nullptr)
        return kComboError;
    auto& items = control->items;
    // Keeps the list sorted by text, an equal text going after those present. Adding "FT232H A" to
    // a list holding "FT232H B" returns index 0 and moves B to 1.
    const auto at =
        std::upper_bound(items.begin(), items.end(), text, [](const std::string& t, const auto& item) { return t < item.text; });
    // Taken before the insertion, which invalidates the iterator.
    const int index = static_cast<int>(at - items.begin());
    items.insert(at, {text, 0, {}});
    // The selection follows its item: with item 0 selected, an insertion at 0 makes it 1.
    if (control->selected >= index)
        ++control->selected;
    return index;
}

int CFakeWindow::ComboSetItemData(int id, int index, std::intptr_t data)
{
    Control* control = Find(id);
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size()))
        return kComboError;
    // The index from ComboAddString names this item only until another is inserted ahead of it, so
    // data belongs here before the next add.
    control->items[static_cast<std::size_t>(index)].data = data;
    return 0;
}

std::intptr_t CFakeWindow::ComboGetItemData(int id, int index) const
{
    const Control* control = Find(id);
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size()))
        return kComboError;
    return control->items[static_cast<std::size_t>(index)].data;
}

int CFakeWindow::ComboSetCurSel(int id, int index)
{
    Control* control = Find(id);
    if (control == nullptr)
        return kComboError;
    const bool valid = index >= 0 && index < static_cast<int>(control->items.size());
    // An index out of range clears the selection and returns kComboError. The dialog gets no
    // kComboSelChange, unlike with SelectItem.
    control->selected = valid ? index : kComboError;
    return control->selected;
}

int CFakeWindow::ComboGetCurSel(int id) const
{
    const Control* control = Find(id);
    return control != nullptr ? control->selected : kComboError;
}

int CFakeWindow::ComboGetCount(int id) const
{
    const Control* control = Find(id);
    return control != nullptr ? static_cast<int>(control->items.size()) : 0;
}

int CFakeWindow::ComboSetItemToolTip(int id, int index, const std::string& text)
{
    Control* control = Find(id);
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size()))
        return kComboError;
    control->items[static_cast<std::size_t>(index)].toolTip = text;
    return 0;
}

void CFakeWindow::ComboResetContent(int id)
{
    if (Control* control = Find(id)) {
        control->items.clear();
        control->selected = kComboError;
    }
}

void CFakeWindow::SetControlText(int id, const std::string& text)
{
    if (Control* control = Find(id))
        control->text = text;
}

void CFakeWindow::SetControlToolTip(int id, const std::string& text)
{
    if (Control* control = Find(id))
        control->toolTip = text;
}

void CFakeWindow::SetControlDescription(int id, const std::string& text)
{
    if (Control* control = Find(id))
        control->description = text;
}

std::string CFakeWindow::ControlToolTip(int id) const
{
    const Control* control = Find(id);
    return control != nullptr ? control->toolTip : std::string();
}

std::string CFakeWindow::ControlDescription(int id) const
{
    const Control* control = Find(id);
    return control != nullptr ? control->description : std::string();
}

std::string CFakeWindow::Note(int id) const
{
    const auto it = m_notes.find(id);
    // Notes are kept apart from the controls, so an id without a control can have one. HasNote
    // tells an empty note from none.
    return it != m_notes.end() ? it->second : std::string();
}

bool CFakeWindow::HasNote(int id) const { return m_notes.count(id) != 0; }

std::string CFakeWindow::Text(int id) const
{
    const Control* control = Find(id);
    return control != nullptr ? control->text : std::string();
}

std::string CFakeWindow::ToolTip(int id, int index) const
{
    const Control* control = Find(id);
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size()))
        return {};
    return control->items[static_cast<std::size_t>(index)].toolTip;
}

bool CFakeWindow::SetTimer(int timerId, unsigned periodMs)
{
    // Setting a running timer again replaces its period.
    m_timers[timerId] = periodMs;
    return true;
}

bool CFakeWindow::KillTimer(int timerId) { return m_timers.erase(timerId) != 0; }

void CFakeWindow::EndDialog(int result)
{
    m_ended = true;
    m_result = result;
    // With the timers gone, Fire does nothing after the end; the window stays attached.
    m_timers.clear();
}

void CFakeWindow::DefaultSysCommand(unsigned command, std::intptr_t)
{
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF063
    // compares as 0xF060. Commands other than close do nothing.
    if ((command & 0xFFF0u) == kSysClose)
        m_dialog.OnCommand(IDCANCEL_COMMAND);
}

// Installs itself and remembers the platform it replaced. The destructor puts that one back, so
// nested instances must end in reverse order.
CFakeWindowPlatform::CFakeWindowPlatform() : m_previous(SetWindowPlatform(this)) {}

CFakeWindowPlatform::~CFakeWindowPlatform() { SetWindowPlatform(m_previous); }

std::intptr_t CFakeWindowPlatform::RunModal(CDialog& dialog)
{
    // Recorded before the hook runs, so the run is listed even if the hook throws. The dialog gets
    // no window here; a hook that needs one supplies it.
    modalRuns.push_back(dialog.TemplateId());
    if (onModalRun)
        onModalRun(dialog);
    return IDOK_COMMAND;
}

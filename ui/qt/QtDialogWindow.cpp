/*
 * Runs a CDialog in a Qt window built from its template, translating both ways between control ids
 * and Qt widgets. Run finds the template, builds the window on the stack and enters RunModal,
 * which attaches the dialog, lets it initialise and then runs Qt's modal loop. Clicks, list
 * choices, timer ticks and keys reach the dialog through its On... methods, and it acts on its
 * controls by id. Every way of closing ends in EndDialog, whose flags tell whether a modal loop is
 * running and whether an end is already under way.
 */
#include "QtDialogWindow.h"

#include "DropDownList.h"
#include "ElidedLabel.h"
#include "PinMarkWidget.h"
#include "ResourceIcon.h"
#include "RowNotes.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimerEvent>

#include <algorithm>

namespace {

// The window of each dialog while it runs.
std::map<const CDialog*, CQtDialogWindow*>& Windows()
{
    // Holds plain pointers: the constructor enters a window and the destructor removes it, so an
    // entry is there just as long as its window. The dialog is the key, so a dialog can have one
    // window at a time.
    static std::map<const CDialog*, CQtDialogWindow*> windows;
    return windows;
}

Qt::WindowFlags FlagsFor(const DialogTemplate& t)
{
    // CustomizeWindowHint turns off Qt's default title bar buttons, so the window gets only those
    // the template's style asks for below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if ((t.style & style::kCaption) == style::kCaption)
        flags |= Qt::WindowTitleHint;
    if (t.style & style::kSysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & style::kMinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

void ShowSelectedItemText(QComboBox& combo)
{
    // With nothing selected the text is empty, which clears what the previous selection left on
    // the closed box.
    const QString text = combo.currentIndex() >= 0 ? combo.itemData(combo.currentIndex(), Qt::ToolTipRole).toString() : QString();
    combo.setToolTip(text);
    combo.setAccessibleDescription(text);
}

// The dropped-down list as wide as its longest item; the closed box keeps its template width.
void FitDropDownWidth(QComboBox& combo)
{
    QAbstractItemView* view = combo.view();
    int widest = 0;
    // The view's own size hints need it shown; the texts' widths do not.
    for (int i = 0; i < combo.count(); ++i)
        widest = std::max(widest, view->fontMetrics().horizontalAdvance(combo.itemText(i)));
    // Room for the frame on both sides, a scroll bar and some padding. A widest text of 200 with a
    // frame of 1 and a scroll bar of 17 gives 200 + 2 + 17 + 16 = 235; a box wider than that sets
    // the width instead.
    const int extra = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    view->setMinimumWidth(std::max(combo.width(), widest + extra));
}

int StateOf(Qt::CheckState state)
{
    // Mapped by name, since Qt's own numbers (partially checked is 1, checked is 2) need not match
    // the program's.
    switch (state) {
    case Qt::Checked:
        return kChecked;
    case Qt::PartiallyChecked:
        return kIndeterminate;
    default:
        return kUnchecked;
    }
}

}  // namespace

// Builds the controls and wires their signals to the dialog, but does not attach it or call
// OnInitDialog: that is left to Initialize, when the window is complete.
CQtDialogWindow::CQtDialogWindow(const DialogTemplate& dialogTemplate, CDialog& dialog, QWidget* owner)
    : QDialog(owner, FlagsFor(dialogTemplate)), m_dialog(dialog), m_templateId(dialogTemplate.id),
      m_systemMenu(*this, [this](unsigned command, std::intptr_t param) { m_dialog.OnSysCommand(command, param); })
{
    m_built = BuildTemplate(*this, dialogTemplate, ResourceIcon(IDR_MAINFRAME));
    m_template = dialogTemplate;
    for (const auto& [id, widget] : m_built.controls) {
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // A copy, because a structured binding cannot be captured by a lambda in C++17.
            const int command = id;
            connect(button, &QPushButton::clicked, this, [this, command] { m_dialog.OnCommand(command); });
        }
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            // The starting state is read from the box here, since the signal that keeps the entry
            // up to date is connected only after this loop.
            m_checks.push_back({id, StateOf(box->checkState()), box->isTristate(), box});
            // A click (mouse or Space) tells the dialog once the box has toggled.
            const int command = id;
            connect(box, &QCheckBox::clicked, this, [this, command] { m_dialog.OnCommand(command); });
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The closed box shows what its selected item's tooltip says, to the eye and to
            // assistive tools, since its width cuts long texts.
            connect(combo, &QComboBox::currentIndexChanged, this, [combo] { ShowSelectedItemText(*combo); });
            const int list = id;
            // Qt sends activated only for a choice made by the user, so a selection set through
            // ComboSetCurSel does not come back to the dialog as a notification.
            connect(combo, &QComboBox::activated, this, [this, list] { m_dialog.OnControlNotify(list, kComboSelChange); });
            if (auto* dropDown = dynamic_cast<CDropDownList*>(combo))
                dropDown->OnClosed([this, list] { m_dialog.OnControlNotify(list, kComboCloseUp); });
        }
    }
    // In id order (the controls' map is), and connected once the vector has stopped growing.
    for (CheckEntry& entry : m_checks)
        connect(entry.box, &QCheckBox::stateChanged, this, [&entry](int state) {
            // Runs for changes by the user and by the program alike, and before Qt sends clicked,
            // so a dialog that calls GetCheck from its OnCommand reads the new state.
            entry.state = StateOf(static_cast<Qt::CheckState>(state));
            entry.tristate = entry.tristate || entry.state == kIndeterminate;  // a box becomes tristate so
        });
    Windows()[&m_dialog] = this;
}

CQtDialogWindow::~CQtDialogWindow()
{
    // Timers stop first, so that no tick reaches the dialog during the teardown.
    m_timers.clear();
    Windows().erase(&m_dialog);
    // A window that was never initialised has not been attached, and must not detach the dialog
    // from another one.
    if (m_dialog.Window() == this)
        m_dialog.Detach();
}

CQtDialogWindow* CQtDialogWindow::Of(const CDialog& dialog)
{
    const auto it = Windows().find(&dialog);
    return it != Windows().end() ? it->second : nullptr;
}

void CQtDialogWindow::Initialize()
{
    // Attached before OnInitDialog, which needs the window to reach its controls. When it returns
    // true, the first enabled control in tab order gets the focus; when false, the focus stays
    // where the dialog put it.
    m_dialog.Attach(this);
    if (m_dialog.OnInitDialog() && !m_built.tabOrder.empty()) {
        for (QWidget* widget : m_built.tabOrder) {
            if (widget->isEnabled()) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

int CQtDialogWindow::RunModal()
{
    Initialize();
    // EndDialog has already stored the result and hidden the window; exec would show it again and
    // wait for a second end.
    if (m_ended)  // ended during its initialisation
        return result();
    m_inExec = true;
    const int code = exec();
    m_inExec = false;
    return code;
}

std::intptr_t CQtDialogWindow::Run(CDialog& dialog, QWidget* owner)
{
    // An unknown template gives -1 without the dialog being attached or initialised. Otherwise the
    // window lives only for this call, and its destructor detaches the dialog before the result is
    // returned.
    const DialogTemplate* dialogTemplate = FindDialogTemplate(dialog.TemplateId());
    if (dialogTemplate == nullptr)
        return -1;
    CQtDialogWindow window(*dialogTemplate, dialog, owner);
    return window.RunModal();
}

QWidget* CQtDialogWindow::Control(int id) const
{
    const auto it = m_built.controls.find(id);
    return it != m_built.controls.end() ? it->second : nullptr;
}

QAbstractButton* CQtDialogWindow::Button(int id) const { return qobject_cast<QAbstractButton*>(Control(id)); }

QComboBox* CQtDialogWindow::Combo(int id) const { return qobject_cast<QComboBox*>(Control(id)); }

bool CQtDialogWindow::HasControl(int id) const { return Control(id) != nullptr; }

void CQtDialogWindow::EnableControl(int id, bool enable)
{
    if (QWidget* widget = Control(id))
        widget->setEnabled(enable);
}

bool CQtDialogWindow::IsControlEnabled(int id) const
{
    const QWidget* widget = Control(id);
    return widget != nullptr && widget->isEnabled();
}

void CQtDialogWindow::SetMark(int id, PinMark mark)
{
    // The mark widget is made at the first real mark, so clearing a box that never had one costs
    // nothing. It is then kept, hidden while there is no mark, and the box's parent owns it.
    CPinMarkWidget* widget = MarkOf(id);
    if (widget == nullptr) {
        QAbstractButton* box = Button(id);
        if (box == nullptr || mark == PinMark::None)
            return;
        widget = new CPinMarkWidget(*box);
        m_marks[id] = widget;
    }
    widget->SetMark(mark);
}

CPinMarkWidget* CQtDialogWindow::MarkOf(int id) const
{
    const auto it = m_marks.find(id);
    return it != m_marks.end() ? it->second : nullptr;
}

void CQtDialogWindow::SetControlToolTip(int id, const std::string& text)
{
    // A box's mark shows its own text above the box's.
    if (CPinMarkWidget* mark = MarkOf(id))
        mark->SetBoxTexts(QString::fromStdString(text), mark->BoxDescription());
    else if (QWidget* widget = Control(id))
        widget->setToolTip(QString::fromStdString(text));
}

void CQtDialogWindow::SetControlDescription(int id, const std::string& text)
{
    // Sets one of the two texts and passes the other back unchanged, as SetBoxTexts replaces both.
    // This also holds while the mark is hidden, so that its saved texts stay current.
    if (CPinMarkWidget* mark = MarkOf(id))
        mark->SetBoxTexts(mark->BoxToolTip(), QString::fromStdString(text));
    else if (QWidget* widget = Control(id))
        widget->setAccessibleDescription(QString::fromStdString(text));
}

void CQtDialogWindow::SetControlNote(int id, const std::string& text)
{
    // Made at the first note. Group titles may have changed since the template was read, so the
    // current ones are handed over here; SetControlText passes on later changes.
    if (!m_notes) {
        m_notes = std::make_unique<CRowNotes>(*this, m_template, m_built.units);
        for (const auto& [groupId, widget] : m_built.controls)
            if (const auto* group = qobject_cast<QGroupBox*>(widget))
                m_notes->Retitle(groupId, group->title().toStdString());
    }
    m_notes->Set(id, text);
}

void CQtDialogWindow::SetControlText(int id, const std::string& text)
{
    // The elided label is tested first, since it is also a QLabel and a plain setText would skip
    // its tooltip update. It declares no Q_OBJECT, so only dynamic_cast can tell it apart.
    if (auto* elided = dynamic_cast<CElidedLabel*>(Control(id)))
        elided->SetWholeText(QString::fromStdString(text));
    else if (auto* label = qobject_cast<QLabel*>(Control(id)))
        label->setText(QString::fromStdString(text));
    else if (auto* group = qobject_cast<QGroupBox*>(Control(id))) {
        group->setTitle(QString::fromStdString(text));
        if (m_notes)
            m_notes->Retitle(id, text);  // the notes' heading in the group says the same
    }
    else if (auto* view = qobject_cast<QPlainTextEdit*>(Control(id)))
        view->setPlainText(QString::fromStdString(text));
}

CQtDialogWindow::CheckEntry* CQtDialogWindow::Check(int id)
{
    // A binary search, which relies on the entries being in id order. It finds the first id not
    // below the wanted one, so the id must still be compared: with 3 and 7 present, a search for 5
    // stops at 7 and returns null.
    const auto it =
        std::lower_bound(m_checks.begin(), m_checks.end(), id, [](const CheckEntry& e, int wanted) { return e.id < wanted; });
    return it != m_checks.end() && it->id == id ? &*it : nullptr;
}

const CQtDialogWindow::CheckEntry* CQtDialogWindow::Check(int id) const { return const_cast<CQtDialogWindow*>(this)->Check(id); }

int CQtDialogWindow::GetCheck(int id) const
{
    // Answers from the cached entry without asking the box; an unknown id counts as unchecked.
    const CheckEntry* entry = Check(id);
    return entry != nullptr ? entry->state : kUnchecked;
}

void CQtDialogWindow::SetCheck(int id, int state)
{
    CheckEntry* entry = Check(id);
    if (entry == nullptr)
        return;
    if (state == kIndeterminate) {
        // Setting this state makes Qt turn the box tristate, and the stateChanged handler records
        // both in the entry.
        entry->box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Any value other than unchecked and indeterminate counts as checked.
    const int wanted = state == kUnchecked ? kUnchecked : kChecked;
    // Qt repaints a box on every set, even to the state it has; the pin cycle sets sixteen boxes
    // every 50 ms, nearly all of them unchanged, which are left alone without touching them.
    if (!entry->tristate && entry->state == wanted)
        return;
    // Cleared by hand because setTristate sends no signal. The state itself is left to the
    // stateChanged handler, which runs only if it really changes.
    entry->tristate = false;
    entry->box->setTristate(false);  // a two-state box again once the program sets it
    entry->box->setCheckState(wanted == kChecked ? Qt::Checked : Qt::Unchecked);
}

int CQtDialogWindow::ComboAddString(int id, const std::string& text)
{
    QComboBox* combo = Combo(id);
    if (combo == nullptr)
        return kComboError;
    const QString item = QString::fromStdString(text);
    // Sorted like the platform's list: case-insensitive, a new text after its equals.
    int index = combo->count();
    // Stops at the first item that sorts after the new text. Adding "b" to "A", "B", "C" passes
    // the equal "B" and stops at "C", so it goes in at 2. The returned index holds only until a
    // later text is inserted at or before it.
    for (int i = 0; i < combo->count(); ++i) {
        if (QString::compare(item, combo->itemText(i), Qt::CaseInsensitive) < 0) {
            index = i;
            break;
        }
    }
    // Read before the insertion, which can move it. With item 2 selected, a text inserted at 1 or
    // 2 makes the selection 3, and one inserted at 3 leaves it at 2.
    const int selected = combo->currentIndex();
    combo->insertItem(index, item);
    // The list selects nothing by itself: the first item added must not become the selection.
    combo->setCurrentIndex(selected < 0 ? -1 : (selected >= index ? selected + 1 : selected));
    FitDropDownWidth(*combo);
    return index;
}

int CQtDialogWindow::ComboSetItemData(int id, int index, std::intptr_t data)
{
    QComboBox* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= combo->count())
        return kComboError;
    // Kept under its own role, apart from the item's tooltip, and it moves with the item when
    // later texts are sorted in before it.
    combo->setItemData(index, QVariant::fromValue<qlonglong>(data), Qt::UserRole);
    return 0;
}

std::intptr_t CQtDialogWindow::ComboGetItemData(int id, int index) const
{
    const QComboBox* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= combo->count())
        return kComboError;
    const QVariant data = combo->itemData(index, Qt::UserRole);
    // An item whose data was never set reads as 0, not as an error.
    return data.isValid() ? static_cast<std::intptr_t>(data.toLongLong()) : 0;
}

int CQtDialogWindow::ComboSetCurSel(int id, int index)
{
    QComboBox* combo = Combo(id);
    if (combo == nullptr)
        return kComboError;
    // An index outside the list clears the selection and returns kComboError, also when the caller
    // passes -1 on purpose to clear it.
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        return kComboError;
    }
    combo->setCurrentIndex(index);
    return index;
}

int CQtDialogWindow::ComboGetCurSel(int id) const
{
    const QComboBox* combo = Combo(id);
    return combo != nullptr && combo->currentIndex() >= 0 ? combo->currentIndex() : kComboError;
}

int CQtDialogWindow::ComboGetCount(int id) const
{
    const QComboBox* combo = Combo(id);
    // A missing list counts as empty rather than as an error, so a loop over its items simply does
    // not run.
    return combo != nullptr ? combo->count() : 0;
}

void CQtDialogWindow::ComboResetContent(int id)
{
    if (QComboBox* combo = Combo(id)) {
        combo->clear();
        // The view's minimum width would otherwise stay that of the longest item just removed.
        FitDropDownWidth(*combo);
    }
}

int CQtDialogWindow::ComboSetItemToolTip(int id, int index, const std::string& text)
{
    QComboBox* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= combo->count())
        return kComboError;
    combo->setItemData(index, QString::fromStdString(text), Qt::ToolTipRole);
    // The closed box takes over an item's tooltip when the selection changes, so a new text for
    // the item already selected has to be pushed to it.
    if (index == combo->currentIndex())
        ShowSelectedItemText(*combo);
    return 0;
}

bool CQtDialogWindow::ComboGetDroppedState(int id) const
{
    // A combo box of any other class, like a missing one, counts as closed.
    const auto* list = dynamic_cast<const CDropDownList*>(Combo(id));
    return list != nullptr && list->IsDroppedDown();
}

bool CQtDialogWindow::SetTimer(int timerId, unsigned periodMs)
{
    // One timer per id: setting an id that is already running restarts it with the new period
    // instead of adding a second timer.
    auto& timer = m_timers[timerId];
    if (!timer)
        timer = std::make_unique<QBasicTimer>();
    timer->start(static_cast<int>(periodMs), this);
    return timer->isActive();
}

bool CQtDialogWindow::KillTimer(int timerId)
{
    const auto it = m_timers.find(timerId);
    if (it == m_timers.end() || !it->second->isActive())
        return false;
    // The stopped timer stays in the map for the next SetTimer. Killing one that is not running
    // returns false.
    it->second->stop();
    return true;
}

void CQtDialogWindow::timerEvent(QTimerEvent* event)
{
    // Qt knows a timer by its own id, so the dialog's id is looked up from it. The loop is left
    // right after the handler, which may have added to the map; ticks of other timers go to
    // QDialog.
    for (const auto& [id, timer] : m_timers) {
        if (timer->isActive() && timer->timerId() == event->timerId()) {
            const int timerId = id;  // the handler may stop or start timers
            m_dialog.OnTimer(static_cast<std::uintptr_t>(timerId));
            return;
        }
    }
    QDialog::timerEvent(event);
}

void CQtDialogWindow::SetIcon(IconHandle icon, bool big)
{
    // Qt keeps one icon with all its sizes for both uses.
    (void)big;
    // The handle is used as a resource id; 0 leaves the present icon in place.
    if (icon != 0)
        setWindowIcon(ResourceIcon(static_cast<int>(icon)));
}

void CQtDialogWindow::EndDialog(int result)
{
    if (m_ending)  // closing the window may come back here through reject()
        return;
    m_ending = true;
    // Unlike m_ending this stays set, so that RunModal can see an end that came before its loop
    // began.
    m_ended = true;
    setResult(result);
    // Calls the base class by name, because this class's done comes straight back here. Without a
    // running loop there is nothing to leave, and storing the result and hiding the window is
    // enough.
    if (m_inExec)
        QDialog::done(result);
    else
        hide();
    m_ending = false;
}

void CQtDialogWindow::done(int result) { EndDialog(result); }

// Qt's own accept and reject (the default button, Esc, the close box) become the dialog's commands.
void CQtDialogWindow::accept() { m_dialog.OnCommand(IDOK_COMMAND); }

void CQtDialogWindow::reject()
{
    // Asks the dialog instead of closing, so the window stays open unless its handler ends it.
    // While EndDialog is closing the window, no second cancel command is sent.
    if (!m_ending)
        m_dialog.OnCommand(IDCANCEL_COMMAND);
}

void CQtDialogWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, which would otherwise make it fail the
    // tests for no modifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            // A focused push button is pressed, as the platform's dialogs do; elsewhere the
            // default button's command, or the OK command when there is none.
            if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
                // A disabled button swallows the key, so that Enter does not fall through to
                // another button or to Qt's own default handling.
                if (focused->isEnabled())
                    focused->click();
                return;
            }
            QPushButton* button = m_built.defaultButton;
            if (button == nullptr)
                m_dialog.OnCommand(IDOK_COMMAND);
            else if (button->isEnabled())
                button->click();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (mods == Qt::NoModifier) {
            m_dialog.OnCommand(IDCANCEL_COMMAND);
            return;
        }
        break;
    case Qt::Key_F1:
        if (mods == Qt::NoModifier) {
            m_dialog.OnHelp();
            return;
        }
        break;
    case Qt::Key_F5:
        if (mods == Qt::NoModifier) {
            m_dialog.OnRefresh();
            return;
        }
        break;
    case Qt::Key_F10:
        if (mods == Qt::ShiftModifier) {
            // The keyboard has no pointer position, so the menu opens at the centre of the focused
            // control, or of the window when nothing has the focus.
            QWidget* focus = focusWidget() != nullptr ? focusWidget() : this;
            m_systemMenu.PopUp(focus->mapToGlobal(focus->rect().center()));
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void CQtDialogWindow::contextMenuEvent(QContextMenuEvent* event)
{
    m_systemMenu.PopUp(event->globalPos());
    // Accepted so that the event does not travel on to a parent.
    event->accept();
}

void CQtDialogWindow::AppendSystemMenuSeparator() { m_systemMenu.AppendSeparator(); }

void CQtDialogWindow::EnableSystemMenuItem(unsigned command, bool enable) { m_systemMenu.EnableItem(command, enable); }

void CQtDialogWindow::AppendSystemMenuItem(unsigned command, const std::string& text)
{
    // A chosen item comes back through the function given to m_systemMenu in the constructor,
    // which calls the dialog's OnSysCommand.
    m_systemMenu.AppendItem(command, QString::fromStdString(text));
}

void CQtDialogWindow::DefaultSysCommand(unsigned command, std::intptr_t)
{
    // The low four bits are dropped before comparing, so 0xF063 is treated as 0xF060. Commands not
    // listed do nothing.
    switch (command & 0xFFF0u) {
    case kSysClose:
        // Goes through Qt's close event to reject, so the dialog gets its cancel command and
        // decides whether to end.
        close();
        break;
    case kSysMinimize:
        showMinimized();
        break;
    case kSysRestore:
        showNormal();
        break;
    default:
        break;
    }
}

void CQtDialogWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Comes after the base class has handled the event, and again each time the window is shown.
    m_systemMenu.WindowShown();
}

bool CQtDialogWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // The system menu sees each native message first; one it handles goes no further, and the rest
    // take Qt's usual path.
    return m_systemMenu.NativeEvent(eventType, message, result) || QDialog::nativeEvent(eventType, message, result);
}

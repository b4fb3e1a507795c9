/*
 * Puts the added items into the window's native system menu. Until WindowShown runs, items and
 * greyed commands are only recorded; it then replays them, and later changes go straight to the
 * native menu. A choice comes back through NativeEvent, which hands it to the handler.
 */
#include "SystemMenu.h"

#include <QWidget>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

struct CSystemMenu::State {
    // Not owned; it must outlive every call that reaches the native menu.
    QWidget* window;
    Handler onCommand;
    std::vector<std::pair<unsigned, std::wstring>> items;  // command 0: a separator
    std::set<unsigned> greyed;
    bool appended = false;
};

CSystemMenu::CSystemMenu(QWidget& window, Handler onCommand) : m_state(std::make_unique<State>())
{
    m_state->window = &window;
    m_state->onCommand = std::move(onCommand);
}

CSystemMenu::~CSystemMenu() = default;

QString CSystemMenu::Place() { return QStringLiteral("the window's system menu: Alt+Space or the icon in the title bar"); }

namespace {

void Append(QWidget& window, unsigned command, const std::wstring& text)
{
    // FALSE asks for the window's own modifiable menu; TRUE would reset it and drop the added
    // items.
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE);
    if (menu == nullptr)
        return;
    if (command == 0)
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else
        AppendMenuW(menu, MF_STRING, command, text.c_str());
}

}  // namespace

// Command 0 travels the same queue as the items, so a separator keeps its place among them.
void CSystemMenu::AppendSeparator() { AppendItem(0, QString()); }

void CSystemMenu::AppendItem(unsigned command, const QString& text)
{
    // Asking for the native menu before the first show would create the window too early.
    if (m_state->appended)
        Append(*m_state->window, command, text.toStdWString());
    else
        m_state->items.push_back({command, text.toStdWString()});
}

void CSystemMenu::EnableItem(unsigned command, bool enable)
{
    if (enable)
        m_state->greyed.erase(command);
    else
        m_state->greyed.insert(command);
    if (!m_state->appended)
        return;
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(m_state->window->winId()), FALSE);
    if (menu != nullptr)
        EnableMenuItem(menu, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CSystemMenu::WindowShown()
{
    if (m_state->appended)
        return;
    // Set before the replay, since EnableItem returns early without it. Greying follows the
    // appends because it finds items by command. Inserting a command already in the set leaves
    // this iteration valid.
    m_state->appended = true;
    for (const auto& [command, text] : m_state->items)
        Append(*m_state->window, command, text);
    m_state->items.clear();
    for (unsigned command : m_state->greyed)
        EnableItem(command, false);
}

bool CSystemMenu::NativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (eventType != "windows_generic_MSG")
        return false;
    // The system uses the low four bits of wParam itself, so they are masked off before comparing:
    // SC_CLOSE, 0xF060, stays with the system, while 0x0010 goes to the handler.
    const MSG* msg = static_cast<const MSG*>(message);
    // Only the commands this program added; the rest keep the system's handling.
    if (msg->message != WM_SYSCOMMAND || (msg->wParam & 0xFFF0) >= 0xF000)
        return false;
    m_state->onCommand(static_cast<unsigned>(msg->wParam), static_cast<std::intptr_t>(msg->lParam));
    *result = 0;
    return true;
}

// The native menu opens from the title bar and Alt+Space; a right click in the dialog shows nothing.
void CSystemMenu::PopUp(const QPoint&) {}

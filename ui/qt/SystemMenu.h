#pragma once
// The items the program adds to a dialog's window menu. On Windows they join the window's native
// system menu and come back as WM_SYSCOMMAND; elsewhere no window manager lets an application add
// to its window menu, so they form the dialog's own context menu (right click, the Menu key,
// Shift+F10). Either way a chosen item reaches the handler as a system command.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>

class QPoint;
class QWidget;

class CSystemMenu {
public:
    using Handler = std::function<void(unsigned command, std::intptr_t param)>;

    CSystemMenu(QWidget& window, Handler onCommand);
    ~CSystemMenu();
    CSystemMenu(const CSystemMenu&) = delete;
    CSystemMenu& operator=(const CSystemMenu&) = delete;

    // Where a user finds the added items, for the help text.
    static QString Place();

    void AppendSeparator();
    void AppendItem(unsigned command, const QString& text);
    // Greys an added item, or makes it choosable again.
    void EnableItem(unsigned command, bool enable);

    // The window is shown: its native window exists now.
    void WindowShown();
    // A native message to the window; true when it was one of the added commands.
    bool NativeEvent(const QByteArray& eventType, void* message, qintptr* result);
    // Asked for by a right click or the keyboard, at globalPos.
    void PopUp(const QPoint& globalPos);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

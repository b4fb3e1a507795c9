/*
 * Holds the added items in a QMenu from the moment they are appended, so nothing has to wait for
 * the window to be shown. Each action carries its command number as data; PopUp runs the menu and
 * passes that number to the handler, and the two native hooks do nothing.
 */
#include "SystemMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

struct CSystemMenu::State {
    QMenu menu;
    Handler onCommand;
};

CSystemMenu::CSystemMenu(QWidget& window, Handler onCommand) : m_state(std::make_unique<State>())
{
    (void)window;
    m_state->onCommand = std::move(onCommand);
}

CSystemMenu::~CSystemMenu() = default;

QString CSystemMenu::Place() { return QStringLiteral("the window's context menu: right click, the Menu key or Shift+F10"); }

void CSystemMenu::AppendSeparator() { m_state->menu.addSeparator(); }

void CSystemMenu::AppendItem(unsigned command, const QString& text)
{
    QAction* action = m_state->menu.addAction(text);
    action->setData(command);
}

void CSystemMenu::EnableItem(unsigned command, bool enable)
{
    // Separators carry no data, which would read as 0 and match command 0.
    for (QAction* action : m_state->menu.actions())
        if (!action->isSeparator() && action->data().toUInt() == command)
            action->setEnabled(enable);
}

void CSystemMenu::WindowShown() {}

bool CSystemMenu::NativeEvent(const QByteArray&, void*, qintptr*) { return false; }

void CSystemMenu::PopUp(const QPoint& globalPos)
{
    if (m_state->menu.isEmpty())
        return;
    // The chosen command is handled after the menu has closed.
    QAction* chosen = m_state->menu.exec(globalPos);
    // exec returns null when the menu is dismissed without a choice.
    if (chosen != nullptr && chosen->data().isValid())
        m_state->onCommand(chosen->data().toUInt(), 0);
}

/*
 * Reads and picks the items of the dialog's context menu by synthetic key presses. Both public
 * functions pass a callback to one helper, which opens the menu and runs the callback from a timer
 * while the key press that opened it is still blocked. The callback must therefore close the menu,
 * or the helper does not return.
 */
#include "SystemMenuReader.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

namespace {

// Opens the context menu from the keyboard and hands the pop-up to `use` while it is up.
void WithContextMenu(CQtDialogWindow& window, const std::function<void(QMenu&)>& use)
{
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            poll.stop();
            use(*popup);
        }
    });
    // Must run before the key press, which blocks until the menu closes; only the timer gets
    // control in between.
    poll.start();
    QTest::keyClick(&window, Qt::Key_F10, Qt::ShiftModifier);  // returns once the menu has closed
}

}  // namespace

std::vector<AddedMenuItem> AddedSystemMenuItems(CQtDialogWindow& window)
{
    std::vector<AddedMenuItem> items;
    WithContextMenu(window, [&](QMenu& menu) {
        for (QAction* action : menu.actions())
            items.push_back(
                {action->isSeparator() ? QStringLiteral("-") : action->text(), action->data().toUInt(), action->isEnabled()});
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    return items;
}

void ChooseSystemMenuItem(CQtDialogWindow& window, const QString& text)
{
    WithContextMenu(window, [&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                // By its mnemonic, as from the keyboard.
                const int amp = text.indexOf('&');
                // With "&About", amp is 0 and the key sent is A; text without a mnemonic is
                // highlighted and confirmed with Return.
                if (amp >= 0 && amp + 1 < text.size()) {
                    QTest::keyClick(&menu, text.at(amp + 1).toLatin1());
                } else {
                    menu.setActiveAction(action);
                    QTest::keyClick(&menu, Qt::Key_Return);
                }
                return;
            }
        }
        // No item matched: close the menu so that the helper can return.
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
}

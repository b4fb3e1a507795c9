#pragma once
// The items the program added to a window's system menu, read and chosen where a user meets
// them: the native system menu on Windows, the dialog's context menu elsewhere.
#include "ui/qt/QtDialogWindow.h"

#include <QString>
#include <vector>

struct AddedMenuItem {
    QString text;  // "-" for a separator
    unsigned command;
    bool enabled = true;
};

std::vector<AddedMenuItem> AddedSystemMenuItems(CQtDialogWindow& window);

// Chooses the added item with this text as a user would; returns once its command has run.
void ChooseSystemMenuItem(CQtDialogWindow& window, const QString& text);

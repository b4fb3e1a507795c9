#pragma once
// Turns a dialog template into widgets: converts dialog units with the base units of the
// template's font, keeps the template order as the tab order, and maps each control's id
// to its widget.
#include "res/DialogTemplate.h"

#include <QFont>
#include <QIcon>
#include <QRect>
#include <map>
#include <vector>

class QDialog;
class QPushButton;
class QWidget;

// Dialog base units: the average character width and the height of the template's font.
struct DialogUnits {
    int baseX;
    int baseY;

    QRect ToPixels(int x, int y, int cx, int cy) const;
    static DialogUnits ForFont(const QFont& font);
};

struct BuiltTemplate {
    std::map<int, QWidget*> controls;      // by id, for ids other than -1
    std::vector<QWidget*> tabOrder;        // controls with a tab stop, in template order
    QPushButton* defaultButton = nullptr;  // the template's default push button, if any
    DialogUnits units{};
};

// The template's font, falling back to an installed Japanese Gothic font.
QFont TemplateFont(const DialogTemplate& dialogTemplate);

// Builds the template's controls as children of the dialog and sizes the dialog.
BuiltTemplate BuildTemplate(QDialog& dialog, const DialogTemplate& dialogTemplate, const QIcon& icon);

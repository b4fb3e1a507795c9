#pragma once
// Notes beside controls' rows, in columns added right of a dialog's template: one column for
// each column of noted controls, headed by the caption of the group they stand in, inside a
// group box of their own. The template's controls are left as they are; the dialog grows wider
// by the columns, once, when the first note is set.
#include "TemplateBuilder.h"
#include "res/DialogTemplate.h"

#include <map>
#include <string>
#include <vector>

class CElidedLabel;
class QDialog;
class QGroupBox;
class QLabel;

class CRowNotes {
public:
    CRowNotes(QDialog& dialog, const DialogTemplate& dialogTemplate, const DialogUnits& units);

    // False when the template has no such control.
    bool Set(int id, const std::string& text);
    // A group box of the template has a new title: the heading of the column in it follows.
    void Retitle(int groupId, const std::string& title);
    // The label of a control's note, or null.
    CElidedLabel* LabelOf(int id) const;
    QGroupBox* Box() const { return m_box; }

    static constexpr const char* kCaption = "Nets";

private:
    struct Column {
        int templateX;  // the noted controls' x in the template
        int groupId;    // the group box they stand in (IDC_STATIC for none)
        CElidedLabel* heading;
    };
    const DialogControl* Find(int id) const;
    const DialogControl* GroupOf(const DialogControl& control) const;
    void Layout();

    QDialog& m_dialog;
    DialogTemplate m_template;
    DialogUnits m_units;
    QGroupBox* m_box = nullptr;
    std::vector<Column> m_columns;  // in the order of their x
    std::map<int, CElidedLabel*> m_labels;
    std::map<int, std::string> m_titles;  // the groups' titles where they are not the template's
};

/*
 * Places a text note to the right of a dialog's template for a control named by id. Set drives it:
 * the first note for a control creates its label, plus the shared box and a column heading if they
 * don't exist yet, and then Layout positions everything again; later calls only change the text.
 * Columns, labels and retitled groups are kept between calls, and the widgets are children of the
 * dialog, which deletes them.
 */
#include "RowNotes.h"

#include "ElidedLabel.h"
#include "res/Resource.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>

namespace {

// In dialog units, as the template's own columns.
constexpr int kColumnWidth = 48;
constexpr int kGap = 4;
constexpr int kHeadingAbove = 12;

}  // namespace

CRowNotes::CRowNotes(QDialog& dialog, const DialogTemplate& dialogTemplate, const DialogUnits& units)
    : m_dialog(dialog), m_template(dialogTemplate), m_units(units)
{
}

const DialogControl* CRowNotes::Find(int id) const
{
    for (const DialogControl& c : m_template.controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Tests only the control's top-left corner, with the right and bottom edges excluded. If boxes
// overlap, the first in template order wins.
const DialogControl* CRowNotes::GroupOf(const DialogControl& control) const
{
    for (const DialogControl& c : m_template.controls) {
        if (c.kind == ControlKind::GroupBox && control.x >= c.x && control.x < c.x + c.cx && control.y >= c.y &&
            control.y < c.y + c.cy)
            return &c;
    }
    return nullptr;
}

bool CRowNotes::Set(int id, const std::string& text)
{
    const DialogControl* control = Find(id);
    if (control == nullptr)
        return false;
    CElidedLabel* label = LabelOf(id);
    if (label == nullptr) {
        if (m_box == nullptr) {
            m_box = new QGroupBox(QString::fromUtf8(kCaption), &m_dialog);
            m_box->setObjectName("rowNotes");
            m_box->lower();  // behind its labels, as the template's group boxes
            m_box->show();
        }
        // Finds the first column at or right of the control's x, so inserting there keeps the
        // columns sorted and controls with equal x share one.
        const auto at = std::find_if(m_columns.begin(), m_columns.end(),
                                     [&](const Column& column) { return column.templateX >= control->x; });
        if (at == m_columns.end() || at->templateX != control->x) {
            const DialogControl* group = GroupOf(*control);
            const int groupId = group != nullptr ? group->id : IDC_STATIC;
            const auto retitled = m_titles.find(groupId);
            const std::string title = retitled != m_titles.end() ? retitled->second : group != nullptr ? group->text : "";
            auto* heading = new CElidedLabel(&m_dialog);
            heading->setObjectName("noteHeading");
            heading->SetWholeText(QString::fromStdString(title));
            heading->show();
            m_columns.insert(at, Column{control->x, groupId, heading});
        }
        label = new CElidedLabel(&m_dialog);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setObjectName(QStringLiteral("note%1").arg(id));
        label->show();
        m_labels[id] = label;
        // Runs after the label and column are stored, because Layout walks both collections.
        Layout();
    }
    label->SetWholeText(QString::fromStdString(text));
    // Named after the control it stands beside, for assistive tools; a label's own name hides
    // its text from them, so the name carries the net as well.
    const QString beside = QString::fromStdString(control->name.empty() ? control->text : control->name) + " net";
    label->setAccessibleName(text.empty() ? beside : beside + ": " + QString::fromStdString(text));
    return true;
}

// Remembers the title even when no column shows the group yet, so that a column made later starts
// with it. IDC_STATIC marks columns without a group and is ignored.
void CRowNotes::Retitle(int groupId, const std::string& title)
{
    if (groupId == IDC_STATIC)
        return;
    m_titles[groupId] = title;
    for (const Column& column : m_columns)
        if (column.groupId == groupId)
            column.heading->SetWholeText(QString::fromStdString(title));
}

CElidedLabel* CRowNotes::LabelOf(int id) const
{
    const auto it = m_labels.find(id);
    return it != m_labels.end() ? it->second : nullptr;
}

// Recomputes every position, since a column inserted in the middle shifts those after it. Set must
// have made the box, and each labelled id is known to the template, so Find's result can be
// dereferenced.
void CRowNotes::Layout()
{
    // Right of the template's own width, where nothing of it stands.
    const int left = m_template.cx - 2;
    int top = m_template.cy;
    int bottom = 0;
    for (const auto& [id, label] : m_labels) {
        const DialogControl& c = *Find(id);
        const DialogControl* group = GroupOf(c);
        // Without a group, the box starts 24 units above the control: 12 for the heading and 12
        // more for the box's own caption.
        top = std::min(top, group != nullptr ? group->y : c.y - 2 * kHeadingAbove);
        bottom = std::max(bottom, group != nullptr ? group->y + group->cy : c.y + c.cy + kGap);
    }
    // One column gives 4 + 52 = 56 units, two give 108.
    const int width = kGap + static_cast<int>(m_columns.size()) * (kColumnWidth + kGap);
    m_box->setGeometry(m_units.ToPixels(left, top, width, bottom - top));
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
        const int x = left + kGap + static_cast<int>(k) * (kColumnWidth + kGap);
        int firstY = m_template.cy;
        for (const auto& [id, label] : m_labels) {
            const DialogControl& c = *Find(id);
            if (c.x != m_columns[k].templateX)
                continue;
            firstY = std::min(firstY, c.y);
            label->setGeometry(m_units.ToPixels(x, c.y, kColumnWidth, c.cy));
            label->raise();
        }
        // The heading is 8 units high and starts 12 above the topmost note, leaving 4 between
        // them.
        m_columns[k].heading->setGeometry(m_units.ToPixels(x, firstY - kHeadingAbove, kColumnWidth, 8));
        m_columns[k].heading->raise();
    }
    m_dialog.setFixedSize(m_units.ToPixels(0, 0, left + width + 6, m_template.cy).size());
}

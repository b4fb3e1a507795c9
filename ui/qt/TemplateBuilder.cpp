#include "TemplateBuilder.h"

#include "OpaqueCheckBox.h"

#include "DropDownList.h"
#include "ElidedLabel.h"
#include <QCheckBox>

#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// A check box toggled by a click anywhere in its rectangle, as the platform's is; Qt's own takes
// only clicks on the indicator and its text, and the pin boxes have no text.
class CWholeCheckBox final : public COpaqueCheckBox {
public:
    using COpaqueCheckBox::COpaqueCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Rounded like the platform's MulDiv.
int Scale(int value, int base, int divisor) { return (value * base + divisor / 2) / divisor; }

QString Text(const DialogControl& c) { return QString::fromStdString(c.text); }

QString AccessibleName(const DialogControl& c)
{
    if (!c.name.empty())
        return QString::fromStdString(c.name);
    QString text = Text(c);
    return text.remove(QLatin1Char('&'));
}

QWidget* MakeControl(QDialog& dialog, const DialogControl& c, const DialogUnits& units, const QIcon& icon, BuiltTemplate& built)
{
    const QRect rect = units.ToPixels(c.x, c.y, c.cx, c.cy);
    QWidget* widget = nullptr;
    switch (c.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(Text(c), &dialog);
        // The window handles Enter itself: the focused button, else the dialog's OK command.
        button->setAutoDefault(false);
        if (c.style & style::kDefPushButton) {
            button->setDefault(true);
            built.defaultButton = button;
        }
        widget = button;
        break;
    }
    case ControlKind::CheckBox:
        widget = new CWholeCheckBox(Text(c), &dialog);
        break;
    case ControlKind::GroupBox:
        widget = new QGroupBox(Text(c), &dialog);
        break;
    case ControlKind::Text: {
        auto* label = new CElidedLabel(&dialog);
        label->setTextFormat(Qt::PlainText);
        label->setText(Text(c));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(&dialog);
        const int size = dialog.style()->pixelMetric(QStyle::PM_LargeIconSize);
        label->setPixmap(icon.pixmap(size, size));
        label->setGeometry(rect.x(), rect.y(), size, size);  // the icon's size, not the template's
        widget = label;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new CDropDownList(&dialog);
        combo->setEditable(false);
        // The template's height includes the dropped-down list; the closed box is one line high.
        const int closed = combo->sizeHint().height();
        const int listRows = (rect.height() - closed) / QFontMetrics(dialog.font()).height();
        combo->setMaxVisibleItems(listRows > 1 ? listRows : 1);
        combo->setGeometry(rect.x(), rect.y(), rect.width(), closed);
        widget = combo;
        break;
    }
    case ControlKind::TextView: {
        // Read and copied, never typed into; columns of bytes line up in a fixed font, and long
        // lines wrap at the edge rather than hide past it.
        auto* view = new QPlainTextEdit(&dialog);
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view->setPlainText(Text(c));
        widget = view;
        break;
    }
    }
    if (c.kind != ControlKind::Icon && c.kind != ControlKind::ComboBox)
        widget->setGeometry(rect);
    widget->setAccessibleName(AccessibleName(c));
    widget->setFocusPolicy((c.style & style::kTabStop) ? Qt::StrongFocus : Qt::NoFocus);
    if (c.id != -1)
        widget->setObjectName(QStringLiteral("control%1").arg(c.id));
    return widget;
}

}  // namespace

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return QRect(Scale(x, baseX, 4), Scale(y, baseY, 8), Scale(cx, baseX, 4), Scale(cy, baseY, 8));
}

DialogUnits DialogUnits::ForFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width of the 52 Latin letters, rounded, as the platform measures it.
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits{(width / 26 + 1) / 2, metrics.height()};
}

QFont TemplateFont(const DialogTemplate& dialogTemplate)
{
    QFont font;
    // The proportional Gothic first: its widths are closest to the template font's.
    font.setFamilies({QString::fromStdString(dialogTemplate.fontFace), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(dialogTemplate.pointSize);
    return font;
}

BuiltTemplate BuildTemplate(QDialog& dialog, const DialogTemplate& dialogTemplate, const QIcon& icon)
{
    BuiltTemplate built;
    dialog.setFont(TemplateFont(dialogTemplate));
    built.units = DialogUnits::ForFont(dialog.font());
    dialog.setWindowTitle(QString::fromStdString(dialogTemplate.caption));

    std::vector<QWidget*> groupBoxes;
    for (const DialogControl& c : dialogTemplate.controls) {
        QWidget* widget = MakeControl(dialog, c, built.units, icon, built);
        if (c.id != -1)
            built.controls[c.id] = widget;
        if (c.style & style::kTabStop)
            built.tabOrder.push_back(widget);
        if (c.kind == ControlKind::GroupBox)
            groupBoxes.push_back(widget);
    }
    // A group box comes after the controls it frames; kept on top it would take their clicks.
    for (QWidget* box : groupBoxes)
        box->lower();
    for (std::size_t i = 1; i < built.tabOrder.size(); ++i)
        QWidget::setTabOrder(built.tabOrder[i - 1], built.tabOrder[i]);

    const QRect frame = built.units.ToPixels(0, 0, dialogTemplate.cx, dialogTemplate.cy);
    dialog.setFixedSize(frame.size());
    return built;
}

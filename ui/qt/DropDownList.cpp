/*
 * Tracks whether the list is down, reports its closing through a queued callback, and paints the
 * closed box with its text shortened to fit.
 */
#include "DropDownList.h"

#include <QMetaObject>
#include <QStyleOptionComboBox>
#include <QStylePainter>

void CDropDownList::showPopup()
{
    m_droppedDown = true;
    QComboBox::showPopup();
}

void CDropDownList::hidePopup()
{
    QComboBox::hidePopup();
    // A hide without a preceding showPopup stops here, so each opening is reported closed at most
    // once.
    if (!m_droppedDown)
        return;
    m_droppedDown = false;
    // A click on a row closes the list before it selects the row: the news must wait until then.
    if (m_closed)
        QMetaObject::invokeMethod(
            this, [this] { m_closed(); }, Qt::QueuedConnection);
}

void CDropDownList::paintEvent(QPaintEvent* event)
{
    (void)event;
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only this local option is changed; the item keeps its whole text.
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QString CDropDownList::ShownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The width is that of the style's edit field, which excludes the arrow.
    return fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
}

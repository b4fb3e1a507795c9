/*
 * Uses one width test both to choose how the text is drawn and to decide whether a tooltip is
 * needed, repeating it whenever the text is set or the label resized.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>

void CElidedLabel::SetWholeText(const QString& text)
{
    setText(text);
    UpdateTip();
}

bool CElidedLabel::IsElided() const
{
    // The comparison is strict: a text 100 pixels wide fits a box of 100 and is shortened at 99.
    return !text().isEmpty() && fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void CElidedLabel::paintEvent(QPaintEvent* event)
{
    if (!IsElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect box = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
    style()->drawItemText(&painter, box, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void CElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    UpdateTip();
}

void CElidedLabel::UpdateTip()
{
    // Only a tip of our own is replaced: one the dialog set stays.
    if (IsElided()) {
        setToolTip(text());
        setAccessibleDescription(text());
        m_tipIsOurs = true;
    } else if (m_tipIsOurs) {
        // Reached when a text fits again, such as after widening; the flag keeps this from erasing
        // a tip set elsewhere.
        setToolTip(QString());
        setAccessibleDescription(QString());
        m_tipIsOurs = false;
    }
}

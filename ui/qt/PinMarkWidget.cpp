/*
 * Draws a triangle in a box's empty text area and puts the mark's words into the box's tooltip and
 * accessible description. SetMark saves the box's own texts when a mark first appears, writes them
 * below the mark's line and gives them back when the mark goes. Once a box has been marked, its
 * texts must be changed through SetBoxTexts, or the saved ones go stale.
 */
#include "PinMarkWidget.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>

// A sibling of the box rather than its child, so Place can use the box's geometry as it stands.
CPinMarkWidget::CPinMarkWidget(QAbstractButton& box) : QWidget(box.parentWidget()), m_box(box)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName("pinMark");
    hide();
}

QString CPinMarkWidget::TextOf(PinMark mark)
{
    switch (mark) {
    case PinMark::DrivenHighReadsLow:
        return QStringLiteral("driven high, reads low");
    case PinMark::DrivenLowReadsHigh:
        return QStringLiteral("driven low, reads high");
    default:
        return {};
    }
}

void CPinMarkWidget::SetMark(PinMark mark)
{
    if (mark == m_mark)
        return;
    // Saved only on the step from no mark: when one mark replaces the other, the box already shows
    // mark text, which would be taken for its own.
    if (m_mark == PinMark::None) {
        m_toolTip = m_box.toolTip();
        m_accessibleDescription = m_box.accessibleDescription();
    }
    m_mark = mark;
    if (mark == PinMark::None) {
        m_box.setToolTip(m_toolTip);
        m_box.setAccessibleDescription(m_accessibleDescription);
        hide();
        return;
    }
    ShowTexts();
    Place();
    show();
    raise();
    update();
}

void CPinMarkWidget::SetBoxTexts(const QString& toolTip, const QString& accessibleDescription)
{
    m_toolTip = toolTip;
    m_accessibleDescription = accessibleDescription;
    if (m_mark == PinMark::None) {
        m_box.setToolTip(m_toolTip);
        m_box.setAccessibleDescription(m_accessibleDescription);
    } else {
        ShowTexts();
    }
}

void CPinMarkWidget::ShowTexts()
{
    const QString mark = TextOf(m_mark);
    m_box.setToolTip(m_toolTip.isEmpty() ? mark : mark + '\n' + m_toolTip);
    m_box.setAccessibleDescription(m_accessibleDescription.isEmpty() ? mark : mark + '\n' + m_accessibleDescription);
}

void CPinMarkWidget::Place()
{
    // In the box's empty text area, right of its indicator.
    const QRect box = m_box.geometry();
    const int indicator = m_box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &m_box);
    // With a box 18 wide and 16 high and an indicator of 13, 18 - 13 - 2 leaves 3, so the side is
    // the minimum of 6, set 5 below the box's top.
    const int side = std::max(6, std::min(box.height(), box.width() - indicator - 2));
    setGeometry(box.x() + indicator + 2, box.y() + (box.height() - side) / 2, side, side);
}

void CPinMarkWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1-pixel outline inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPolygonF triangle;
    if (m_mark == PinMark::DrivenHighReadsLow)
        triangle << r.topLeft() << r.topRight() << QPointF(r.center().x(), r.bottom());
    else
        triangle << r.bottomLeft() << r.bottomRight() << QPointF(r.center().x(), r.top());
    painter.setPen(QPen(QColor(0x80, 0x10, 0x00), 1));
    painter.setBrush(QColor(0xE0, 0x30, 0x00));
    painter.drawPolygon(triangle);
}

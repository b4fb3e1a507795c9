#include "OpaqueCheckBox.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

COpaqueCheckBox::COpaqueCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool COpaqueCheckBox::event(QEvent* event)
{
    const bool handled = QCheckBox::event(event);
    // The style's polish takes the attribute away again.
    if (event->type() == QEvent::Polish)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void COpaqueCheckBox::paintEvent(QPaintEvent* event)
{
    if (m_backdrop.isNull() || m_backdrop.devicePixelRatio() != devicePixelRatioF())
        m_backdrop = TakeBackdrop();
    {
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawPixmap(0, 0, m_backdrop);
    }
    QCheckBox::paintEvent(event);
}

QPixmap COpaqueCheckBox::TakeBackdrop() const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap backdrop(size() * ratio);
    backdrop.setDevicePixelRatio(ratio);
    backdrop.fill(Qt::transparent);
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return backdrop;

    QPainter painter(&backdrop);
    const QRect area = geometry();
    // The parent's background, then each sibling under this box, bottom first, as Qt paints them;
    // none with its children, so this box is never in its own picture.
    parent->render(&painter, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    for (QObject* child : parent->children()) {
        if (child == this)
            break;  // the rest lie above
        auto* sibling = qobject_cast<QWidget*>(child);
        if (sibling == nullptr || sibling->isWindow() || !sibling->isVisible() || !sibling->geometry().intersects(area))
            continue;
        const QWidget::RenderFlags flags =
            sibling->autoFillBackground() ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
        // Rendering starts at the offset with the source region's top left corner.
        const QRect shared = sibling->geometry() & area;
        sibling->render(&painter, shared.topLeft() - area.topLeft(), QRegion(shared.translated(-sibling->pos())), flags);
    }
    return backdrop;
}

void COpaqueCheckBox::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::ParentChange:
        InvalidateBackdrop();
        break;
    default:
        break;
    }
    QCheckBox::changeEvent(event);
}

void COpaqueCheckBox::moveEvent(QMoveEvent* event)
{
    InvalidateBackdrop();
    QCheckBox::moveEvent(event);
}

void COpaqueCheckBox::resizeEvent(QResizeEvent* event)
{
    InvalidateBackdrop();
    QCheckBox::resizeEvent(event);
}

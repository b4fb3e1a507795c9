#include "OpaqueCheckBox.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {
// Looks a box keeps pictures of before it starts afresh (in use: a handful).
constexpr std::size_t kMaxPictures = 16;
}  // namespace

COpaqueCheckBox::COpaqueCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void COpaqueCheckBox::Invalidate()
{
    m_backdrop = QPixmap();
    m_pictures.clear();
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
    if (!m_backdrop.isNull() && m_backdrop.devicePixelRatio() != devicePixelRatioF())
        Invalidate();
    QStyleOptionButton option;
    initStyleOption(&option);
    // A picture is kept per look, so the style must draw the look itself, not a frame of its
    // transition between two (Windows' style animates a toggle when it knows the widget).
    option.styleObject = nullptr;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, Picture(option));
}

QPixmap COpaqueCheckBox::Picture(const QStyleOptionButton& option)
{
    const auto state = static_cast<unsigned>(option.state);
    for (const auto& [key, picture] : m_pictures)
        if (key == state)
            return picture;

    if (m_backdrop.isNull())
        m_backdrop = TakeBackdrop();
    QPixmap picture = m_backdrop.copy();
    picture.setDevicePixelRatio(m_backdrop.devicePixelRatio());
    {
        // As QCheckBox paints itself, through a painter set up from the widget.
        QPainter painter(&picture);
        painter.setPen(palette().color(foregroundRole()));
        painter.setBackground(palette().brush(backgroundRole()));
        painter.setFont(font());
        style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
    }
    if (m_pictures.size() >= kMaxPictures)
        m_pictures.clear();
    m_pictures.emplace_back(state, picture);
    return picture;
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
        const QWidget::RenderFlags flags = sibling->autoFillBackground() ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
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
    case QEvent::ActivationChange:
    case QEvent::ParentChange:
        Invalidate();
        break;
    default:
        break;
    }
    QCheckBox::changeEvent(event);
}

void COpaqueCheckBox::moveEvent(QMoveEvent* event)
{
    Invalidate();
    QCheckBox::moveEvent(event);
}

void COpaqueCheckBox::resizeEvent(QResizeEvent* event)
{
    Invalidate();
    QCheckBox::resizeEvent(event);
}

#pragma once
// A check box that paints what lies behind it itself, so that Qt treats it as opaque: a toggle
// repaints this box alone, not the group box and dialog behind it (the style's group frame
// loads a pixmap, and stats the file's time, on every paint). What it paints is a picture per
// look (checked or not, enabled, focus, hover, ...): its parent and the siblings under it, the
// box drawn by the style over them. The pictures are taken again when anything they depend on
// changes (palette, style, font, activation, position, size).
#include <QCheckBox>
#include <QPixmap>
#include <utility>
#include <vector>

class COpaqueCheckBox : public QCheckBox {
public:
    COpaqueCheckBox(const QString& text, QWidget* parent);

    // Forgets the pictures, for the next paint to take them again.
    void Invalidate();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap TakeBackdrop() const;
    QPixmap Picture(const class QStyleOptionButton& option);

    QPixmap m_backdrop;
    std::vector<std::pair<unsigned, QPixmap>> m_pictures;  // by the style option's state bits
};

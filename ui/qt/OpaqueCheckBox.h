#pragma once
// A check box that paints what lies behind it itself, from a picture of its parent and the
// siblings under it taken once. Qt then treats it as opaque: a toggle repaints this box alone,
// not the group box and dialog behind it (the style's group frame loads a pixmap, and stats the
// file's time, on every paint). The picture is taken again when anything it depends on changes.
#include <QCheckBox>
#include <QPixmap>

class COpaqueCheckBox : public QCheckBox {
public:
    COpaqueCheckBox(const QString& text, QWidget* parent);

    // Forgets the picture of what lies behind, for the next paint to take it again.
    void InvalidateBackdrop() { m_backdrop = QPixmap(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap TakeBackdrop() const;

    QPixmap m_backdrop;
};

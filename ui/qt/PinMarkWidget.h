#pragma once
// The mark beside a Data box whose output reads back other than it drives: a filled triangle in
// a warning colour pointing the way the pin was pulled (down: driven high, reads low), so that
// it is seen without telling colours apart. The box keeps its clicks: the mark takes no mouse.
#include "ui/PinMark.h"

#include <QString>
#include <QWidget>

class QAbstractButton;

class CPinMarkWidget final : public QWidget {
public:
    explicit CPinMarkWidget(QAbstractButton& box);

    // Shows or hides the mark and sets the box's tooltip and accessible description to its text.
    void SetMark(PinMark mark);
    PinMark Mark() const { return m_mark; }

    // "driven high, reads low", "driven low, reads high", or empty.
    static QString TextOf(PinMark mark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();

    QAbstractButton& m_box;
    PinMark m_mark = PinMark::None;
    QString m_toolTip;  // the box's own, given back when the mark goes
    QString m_accessibleDescription;
};

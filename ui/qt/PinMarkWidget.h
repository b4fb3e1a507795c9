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

    // Shows or hides the mark; while it shows, the box's tooltip and accessible description
    // start with its text, above what the box says of itself.
    void SetMark(PinMark mark);
    PinMark Mark() const { return m_mark; }
    // What the box says of itself, kept under the mark's text while a mark shows.
    void SetBoxTexts(const QString& toolTip, const QString& accessibleDescription);
    const QString& BoxToolTip() const { return m_toolTip; }
    const QString& BoxDescription() const { return m_accessibleDescription; }

    // "driven high, reads low", "driven low, reads high", or empty.
    static QString TextOf(PinMark mark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();
    void ShowTexts();

    QAbstractButton& m_box;
    PinMark m_mark = PinMark::None;
    QString m_toolTip;  // the box's own, given back when the mark goes
    QString m_accessibleDescription;
};

#pragma once
// A dialog's static text: a text wider than its box loses its end to an ellipsis instead of
// being cut mid-letter, and its tooltip and accessible description then carry it whole. A text
// that fits is drawn as a plain label draws it.
#include <QLabel>

class CElidedLabel final : public QLabel {
public:
    explicit CElidedLabel(QWidget* parent) : QLabel(parent) {}

    // Sets the text and says whether it had to be shortened.
    void SetWholeText(const QString& text);
    bool IsElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateTip();
    bool m_tipIsOurs = false;
};

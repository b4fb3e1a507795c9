#pragma once
// The dialogs' drop-down list: a combo box that says when its list has closed, so that a
// refill waits for it instead of rewriting rows under the user's pointer.
#include <QComboBox>
#include <functional>

class CDropDownList final : public QComboBox {
public:
    explicit CDropDownList(QWidget* parent) : QComboBox(parent) {}

    bool IsDroppedDown() const { return m_droppedDown; }
    // The selected item's text as the closed box shows it.
    QString ShownText() const;
    // Called once the list has closed, after the event that closed it has been handled.
    void OnClosed(std::function<void()> closed) { m_closed = std::move(closed); }

    void showPopup() override;
    void hidePopup() override;

protected:
    // A text wider than the closed box loses its middle, not its end (the tooltip has it whole).
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_droppedDown = false;
    std::function<void()> m_closed;
};

#include "DropDownList.h"

#include <QMetaObject>

void CDropDownList::showPopup()
{
    m_droppedDown = true;
    QComboBox::showPopup();
}

void CDropDownList::hidePopup()
{
    QComboBox::hidePopup();
    if (!m_droppedDown)
        return;
    m_droppedDown = false;
    // A click on a row closes the list before it selects the row: the news must wait until then.
    if (m_closed)
        QMetaObject::invokeMethod(
            this, [this] { m_closed(); }, Qt::QueuedConnection);
}

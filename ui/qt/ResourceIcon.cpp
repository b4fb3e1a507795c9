#include "ResourceIcon.h"

#include "IcoIcon.h"
#include "res/Resource.h"

QIcon ResourceIcon(int id)
{
    if (id != IDR_MAINFRAME)
        return {};
    // Loaded once: every window and the About box share it.
    static const QIcon icon = IcoIcon(QStringLiteral(":/pinvane.ico"));
    return icon;
}

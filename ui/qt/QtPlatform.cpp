#include "QtPlatform.h"

#include "QtDialogWindow.h"
#include "ResourceIcon.h"
#include "SystemMenu.h"
#include "res/Resource.h"
#include "ui/Dialog.h"
#include "ui/WinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#ifndef PINVANE_USER_GUIDE
#define PINVANE_USER_GUIDE "README.md"
#endif

// The icon's resource file is linked from a static library: register it by name.
static void InitIconResource() { Q_INIT_RESOURCE(pinvane); }

CQtPlatform::CQtPlatform() { InitIconResource(); }

QWidget* CQtPlatform::OwnerFor(const CDialog& dialog)
{
    // A dialog without a parent is owned by the application's main window.
    const CDialog* owner = dialog.Parent();
    if (owner == nullptr && AfxGetApp() != nullptr)
        owner = AfxGetApp()->m_pMainWnd;
    if (owner != nullptr && owner != &dialog)
        return CQtDialogWindow::Of(*owner);
    return nullptr;
}

std::intptr_t CQtPlatform::RunModal(CDialog& dialog)
{
    QWidget* owner = OwnerFor(dialog);
    if (owner == nullptr && dialog.TemplateId() != IDD_PINVANE_DIALOG)
        owner = QApplication::activeWindow();
    return CQtDialogWindow::Run(dialog, owner);
}

void CQtPlatform::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CQtPlatform::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

IconHandle CQtPlatform::LoadAppIcon(int id) { return ResourceIcon(id).isNull() ? 0 : id; }

QString CQtPlatform::UserGuidePath()
{
    // A package installs under /usr whatever prefix the program was built with.
    const QString built = QStringLiteral(PINVANE_USER_GUIDE);
    const QString packaged = QStringLiteral("/usr/share/doc/pinvane/README.md");
    if (!QFileInfo::exists(built) && QFileInfo::exists(packaged))
        return packaged;
    return built;
}

QString CQtPlatform::HelpNotice(const std::string& helpFile, unsigned topic)
{
    // The request names a topic of a Windows help file, which nothing here can show: point at
    // what is installed instead.
    (void)helpFile;
    (void)topic;
    QString text = QStringLiteral("Pinvane has no help viewer.\n\nThe user guide: %1\n").arg(UserGuidePath());
#ifndef Q_OS_WIN
    text += QStringLiteral("The manual page: man pinvane\n");
#endif
    text += QStringLiteral("\nThe About box is in %1.").arg(CSystemMenu::Place());
    return text;
}

void CQtPlatform::ShowHelp(const std::string& helpFile, unsigned topic)
{
    // The program ships no help file; say so rather than doing nothing.
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), HelpNotice(helpFile, topic), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

int CQtMessageBox::Show(const std::string& text, unsigned type)
{
    // The program only ever asks for one OK button; no icon named means the warning icon.
    (void)type;
    QWidget* owner =
        QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), QString::fromStdString(text), QMessageBox::Ok, owner);
    box.exec();
    return kMessageBoxResultOk;
}

CQtToolkit::CQtToolkit() : m_previousPlatform(SetWindowPlatform(&m_platform)), m_previousBox(SetMessageBox(&m_box)) {}

CQtToolkit::~CQtToolkit()
{
    SetMessageBox(m_previousBox);
    SetWindowPlatform(m_previousPlatform);
}

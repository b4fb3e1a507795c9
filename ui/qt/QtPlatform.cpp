#include "QtPlatform.h"

#include "QtDialogWindow.h"
#include "ResourceIcon.h"
#include "SystemMenu.h"
#include "driver/FtDriver.h"
#include "driver/ListedDetails.h"
#include "res/Resource.h"
#include "ui/Dialog.h"
#include "ui/WinApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

#ifndef PINVANE_USER_GUIDE
#define PINVANE_USER_GUIDE "README.md"
#endif
#ifndef PINVANE_MAN_PAGE
#define PINVANE_MAN_PAGE ""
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

HelpFiles CQtPlatform::Help()
{
    // A package installs under /usr whatever prefix the program was built with; the Windows
    // zip keeps the guide beside the program.
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    std::vector<std::string> guides{PINVANE_USER_GUIDE, "/usr/share/doc/pinvane/README.md"};
    if (!QFileInfo(QStringLiteral(PINVANE_USER_GUIDE)).isAbsolute())
        guides.front() = programDir + "/" + PINVANE_USER_GUIDE;
    std::vector<std::string> manPages{"/usr/share/man/man1/pinvane.1.gz"};
    if (*PINVANE_MAN_PAGE != '\0')
        manPages.insert(manPages.begin(), PINVANE_MAN_PAGE);
    return FindHelpFiles(programDir, guides, manPages);
}

QString CQtPlatform::UserGuidePath() { return QString::fromStdString(Help().guide); }

QString CQtPlatform::HelpNotice(const std::string& helpFile, unsigned topic)
{
    // The request names a topic of a Windows help file, which nothing here can show: point at
    // what is there instead.
    (void)helpFile;
    (void)topic;
    const HelpFiles help = Help();
    QString text = QStringLiteral("Pinvane has no help viewer.\n\n");
    text += help.guide.empty() ? QStringLiteral("The user guide (README.md) is not installed.\n")
                               : QStringLiteral("The user guide: %1\n").arg(QString::fromStdString(help.guide));
    if (!help.manual.empty())
        text += QStringLiteral("The manual page: %1\n").arg(QString::fromStdString(help.manual));
    text += QStringLiteral("\nThe About box is in %1.").arg(CSystemMenu::Place());
    // Where the driver can tell how to grant access to a device, so can the help: from the
    // desktop menu no terminal shows the driver's hint.
    if (const auto* denial = dynamic_cast<const IFtOpenDenial*>(&FtDriver())) {
        if (const std::string howTo = denial->AccessHowTo(); !howTo.empty())
            text += QStringLiteral("\n\nIf access to a device is denied:\n%1").arg(QString::fromStdString(howTo));
    }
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
    // One OK button and the warning icon; or a question, whose default and Esc are No.
    const bool question = type == kMessageBoxYesNo;
    QWidget* owner =
        QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Warning, QApplication::applicationName(),
                    QString::fromStdString(text), question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    if (question) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
    // A one-line message, such as a driver failure "CALL (what) : STATUS", is laid out whole:
    // wrapped, it broke before its " :".
    if (text.find('\n') == std::string::npos && text.size() <= kOneLineMessage) {
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(box.text()) + label->fontMetrics().averageCharWidth());
    }
    const int answer = box.exec();
    if (question)
        return answer == QMessageBox::Yes ? kMessageBoxResultYes : kMessageBoxResultNo;
    return kMessageBoxResultOk;
}

CQtToolkit::CQtToolkit() : m_previousPlatform(SetWindowPlatform(&m_platform)), m_previousBox(SetMessageBox(&m_box)) {}

CQtToolkit::~CQtToolkit()
{
    SetMessageBox(m_previousBox);
    SetWindowPlatform(m_previousPlatform);
}

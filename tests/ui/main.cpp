// The window tests run on the offscreen platform unless a display is given, under the
// program's own toolkit layer and message box.
#include "ui/WinApp.h"
#include "ui/qt/QtPlatform.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program names itself: the executable's file name without its extension.
    QApplication::setApplicationName(
        QString::fromStdString(CWinApp::ExecutableName(QCoreApplication::applicationFilePath().toStdString())));
    CQtToolkit toolkit;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The baseline for the window's figures: the least a Qt dialog with a 50 ms timer does. An
// "Open" button starts a timer that toggles one check box every 50 ms.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Minimal");
    auto* layout = new QVBoxLayout(&dialog);
    auto* open = new QPushButton("Open", &dialog);
    open->setAccessibleName("Open");
    auto* box = new QCheckBox(&dialog);
    layout->addWidget(open);
    layout->addWidget(box);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, box, [box] { box->toggle(); });
    QObject::connect(open, &QPushButton::clicked, &timer, [&timer] { timer.start(50); });
    dialog.exec();
    return 0;
}

// The first baseline of the window's figures: what any Qt dialog pays for a 50 ms timer. An
// "Open" button starts a timer that does nothing.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Bare");
    auto* layout = new QVBoxLayout(&dialog);
    auto* open = new QPushButton("Open", &dialog);
    open->setAccessibleName("Open");
    layout->addWidget(open);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [] {});
    QObject::connect(open, &QPushButton::clicked, &timer, [&timer] { timer.start(50); });
    dialog.exec();
    return 0;
}

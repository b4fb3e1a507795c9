// The second baseline of the window's figures: what a plain Qt dialog pays to show the window's
// change. Two groups, GPIOL and GPIOH, each with a Dir and a Data column of eight check boxes
// (32 in all), as the window has them; every 50 ms after "Open" the sixteen Data boxes are set
// with QCheckBox::setChecked, all of them flipping on every tick, as the window's do with sixteen
// pins toggling.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Plain");
    auto* layout = new QVBoxLayout(&dialog);
    auto* open = new QPushButton("Open", &dialog);
    open->setAccessibleName("Open");
    layout->addWidget(open);
    auto* groups = new QHBoxLayout;
    layout->addLayout(groups);
    std::vector<QCheckBox*> data;
    for (const char* name : {"GPIOL", "GPIOH"}) {
        auto* group = new QGroupBox(name, &dialog);
        auto* grid = new QGridLayout(group);
        grid->addWidget(new QLabel("Dir", group), 0, 1);
        grid->addWidget(new QLabel("Data", group), 0, 2);
        for (int bit = 0; bit < 8; ++bit) {
            grid->addWidget(new QLabel(QString("Bit%1").arg(bit), group), bit + 1, 0);
            grid->addWidget(new QCheckBox(group), bit + 1, 1);
            data.push_back(new QCheckBox(group));
            grid->addWidget(data.back(), bit + 1, 2);
        }
        groups->addWidget(group);
    }
    QTimer timer;
    bool level = false;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&data, &level] {
        level = !level;
        for (QCheckBox* box : data)
            box->setChecked(level);
    });
    QObject::connect(open, &QPushButton::clicked, &timer, [&timer] { timer.start(50); });
    dialog.exec();
    return 0;
}

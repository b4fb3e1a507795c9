// The CPU cost of one tick of the main dialog's pin cycle on the simulated chip at latency 0,
// beside a minimal tick that does the same check-box work without any driver: 32 reads and 16 sets.
// Then the same with painting, on the offscreen platform's raster backing store: the window's
// tick with all sixteen pins toggling (square waves on a virtual clock that moves 50 ms a tick)
// and with the pins steady, beside the minimal dialog's tick that toggles its one box.
#include "driver/FtException.h"
#include "driver/VirtualClock.h"
#include "res/Resource.h"
#include "sim/Bench.h"
#include "ui/PinvaneDlg.h"
#include "ui/qt/QtDialogWindow.h"
#include "ui/qt/QtPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

void BM_MainDialogTick_Latency0(benchmark::State& state)
{
    auto sim = sim::Bench().Ft232h("Bench loopback").Loopback().Build();
    CScopedFtDriver use(*sim);
    CPinvaneDlg dlg;
    CQtDialogWindow window(*FindDialogTemplate(IDD_PINVANE_DIALOG), dlg, nullptr);
    window.Initialize();
    dlg.OnOpenButton();
    if (dlg.m_bRunning != 1) {
        state.SkipWithError("the dialog did not start its cycle");
        return;
    }
    window.KillTimer(CPinvaneDlg::kCycleTimer);  // ticks come from the loop below only
    dlg.m_device.SetLatencyTimer(0);
    for (int id = IDC_GPIOL_DIR0; id < IDC_GPIOL_DIR0 + 8; ++id)
        window.SetCheck(id, kChecked);
    for (auto _ : state)
        dlg.OnTimer(CPinvaneDlg::kCycleTimer);
    if (dlg.m_bRunning != 1)
        state.SkipWithError("a tick failed");
}
BENCHMARK(BM_MainDialogTick_Latency0);

void BM_MinimalTick(benchmark::State& state)
{
    QDialog dialog;
    std::vector<QCheckBox*> boxes;
    for (int i = 0; i < 32; ++i)
        boxes.push_back(new QCheckBox(&dialog));
    unsigned value = 0;
    for (auto _ : state) {
        unsigned read = 0;
        for (int i = 0; i < 32; ++i)
            read |= boxes[i]->checkState() != Qt::Unchecked ? 1u << i : 0u;
        ++value;
        for (int i = 0; i < 16; ++i)
            boxes[i]->setCheckState((value >> (i % 8)) & 1u ? Qt::Checked : Qt::Unchecked);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_MinimalTick);

// Delivers what the tick posted, the window's paint among it, as the event loop does after a
// timer event.
void Paint() { QCoreApplication::sendPostedEvents(); }

void PaintedTick(benchmark::State& state, bool squareWaves)
{
    CVirtualClock clock;
    CScopedClock useClock(clock);
    sim::Bench bench;
    bench.Ft232h("Bench pins");
    if (squareWaves) {
        for (const char* port : {"GPIOL", "GPIOH"})
            for (int i = 0; i < 8; ++i)
                bench.SquareWave(port + std::to_string(i), 2 * CPinvaneDlg::kCyclePeriodMs);
    }
    auto sim = bench.Build();
    CScopedFtDriver use(*sim);
    CPinvaneDlg dlg;
    CQtDialogWindow window(*FindDialogTemplate(IDD_PINVANE_DIALOG), dlg, nullptr);
    window.Initialize();
    window.show();
    dlg.OnOpenButton();
    if (dlg.m_bRunning != 1) {
        state.SkipWithError("the dialog did not start its cycle");
        return;
    }
    window.KillTimer(CPinvaneDlg::kCycleTimer);
    dlg.m_device.SetLatencyTimer(0);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        clock.AdvanceMs(CPinvaneDlg::kCyclePeriodMs);
        dlg.OnTimer(CPinvaneDlg::kCycleTimer);
        Paint();
    }
    if (dlg.m_bRunning != 1)
        state.SkipWithError("a tick failed");
}

void BM_MainDialogTick_SquareWaves_Painted(benchmark::State& state) { PaintedTick(state, true); }
BENCHMARK(BM_MainDialogTick_SquareWaves_Painted);

void BM_MainDialogTick_Steady_Painted(benchmark::State& state) { PaintedTick(state, false); }
BENCHMARK(BM_MainDialogTick_Steady_Painted);

// A dialog that toggles one check box a tick.
void BM_MinimalTick_Painted(benchmark::State& state)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QPushButton("Open", &dialog));
    auto* box = new QCheckBox(&dialog);
    layout->addWidget(box);
    dialog.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        box->toggle();
        Paint();
    }
}
BENCHMARK(BM_MinimalTick_Painted);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CQtToolkit toolkit;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The CPU cost of one tick of the main dialog's pin cycle on the simulated chip at latency 0,
// beside a minimal tick that does the same check-box work without any driver: 32 reads and 16 sets.
#include "driver/FtException.h"
#include "res/Resource.h"
#include "sim/Bench.h"
#include "ui/PinvaneDlg.h"
#include "ui/qt/QtDialogWindow.h"
#include "ui/qt/QtPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <benchmark/benchmark.h>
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

} // namespace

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

// Linked into a window program for its figures: the time from process start to the first show
// of its dialog, and, when asked, the CPU time and peak memory over a run of its pin cycle.
//   PINVANE_BENCH_T0     the launch time, nanoseconds of the real-time clock, set just before exec
//   PINVANE_BENCH_RUN_S  after the show: press "Open", let the cycle settle for 1 s, measure for
//                        this many seconds, then close the dialog (0 or unset: close at once)
// One line goes to stdout: first_show_ms=... cycle_cpu_ms=... peak_rss_kb=...
#include "CpuTime.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class CProbe final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (m_seen || event->type() != QEvent::Show || dialog == nullptr || !dialog->isWindow())
            return false;
        m_seen = true;
        const auto now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        const double t0 = qEnvironmentVariableIsSet("PINVANE_BENCH_T0") ? qgetenv("PINVANE_BENCH_T0").toDouble() : 0;
        m_firstShowMs = t0 > 0 ? (static_cast<double>(now) - t0) / 1e6 : -1;
        const int runS = qEnvironmentVariableIntValue("PINVANE_BENCH_RUN_S");
        QTimer::singleShot(200, dialog, [this, dialog, runS] { Start(dialog, runS); });
        return false;
    }

private:
    void Start(QDialog* dialog, int runS)
    {
        if (runS <= 0) {
            Finish(dialog, 0);
            return;
        }
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->accessibleName() == "Open")
                button->click();
        QTimer::singleShot(1000, dialog, [this, dialog, runS] {
            const double start = CpuMs();
            QTimer::singleShot(runS * 1000, dialog, [this, dialog, start] { Finish(dialog, CpuMs() - start); });
        });
    }
    void Finish(QDialog* dialog, double cycleCpuMs)
    {
        std::printf("first_show_ms=%.1f cycle_cpu_ms=%.1f peak_rss_kb=%ld\n", m_firstShowMs, cycleCpuMs, PeakRssKb());
        std::fflush(stdout);
        dialog->close();
    }

    bool m_seen = false;
    double m_firstShowMs = -1;
};

void InstallProbe()
{
    static CProbe probe;
    QCoreApplication::instance()->installEventFilter(&probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)

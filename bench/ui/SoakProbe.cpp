// Linked into the program for the soak run: after the main dialog's first show it presses
// "Open", makes the low pins outputs and flips one of their levels every second, and samples the
// resident set while the pin cycle runs for PINVANE_SOAK_S seconds (default 3600); then it
// closes the dialog.
//   PINVANE_SOAK_SAMPLE_S  seconds between samples (default 10)
// Each sample is one line on stdout: sample t_s=... rss_kb=... ticks=... late=...
// The last line sums it up: soak ... rss_start_kb=... rss_end_kb=... slope_kb_per_hour=...
// A tick is late when it comes more than half a period after the one before was due.
#include "res/Resource.h"
#include "ui/PinvaneDlg.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

long RssKb()
{
    long size = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

struct Sample {
    double seconds;
    long rssKb;
};

// Least squares over the samples, in kB per hour.
double SlopeKbPerHour(const std::vector<Sample>& samples)
{
    const double n = static_cast<double>(samples.size());
    if (samples.size() < 2)
        return 0;
    double st = 0, sr = 0, stt = 0, str = 0;
    for (const Sample& s : samples) {
        st += s.seconds;
        sr += static_cast<double>(s.rssKb);
        stt += s.seconds * s.seconds;
        str += s.seconds * static_cast<double>(s.rssKb);
    }
    const double denominator = n * stt - st * st;
    return denominator != 0 ? (n * str - st * sr) / denominator * 3600.0 : 0;
}

class CSoakProbe final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_dialog == nullptr) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (event->type() == QEvent::Show && dialog != nullptr && dialog->isWindow()) {
                m_dialog = dialog;
                QTimer::singleShot(200, dialog, [this] { Start(); });
            }
        } else if (watched == m_dialog && event->type() == QEvent::Timer && m_running) {
            CountTick();
        }
        return false;
    }

private:
    QAbstractButton* Control(int id) const { return m_dialog->findChild<QAbstractButton*>(QStringLiteral("control%1").arg(id)); }

    void Start()
    {
        QAbstractButton* open = Control(IDC_OPEN_BUTTON);
        if (open == nullptr) {
            std::fputs("soak: no Open button\n", stderr);
            m_dialog->close();
            return;
        }
        open->click();
        for (int bit = 0; bit < 8; ++bit)
            if (QAbstractButton* dir = Control(IDC_GPIOL_DIR0 + bit))
                dir->click();
        m_durationS = EnvInt("PINVANE_SOAK_S", 3600);
        m_clock.start();
        m_running = true;
        // One second to settle before the first sample.
        QTimer::singleShot(1000, m_dialog, [this] {
            m_origin = m_clock.elapsed();
            TakeSample();
        });
        auto* flip = new QTimer(m_dialog);
        connect(flip, &QTimer::timeout, m_dialog, [this] {
            if (QAbstractButton* data = Control(IDC_GPIOL_DATA0 + m_flips++ % 8))
                data->click();
        });
        flip->start(1000);
    }

    void CountTick()
    {
        const qint64 now = m_clock.elapsed();
        if (m_ticks > 0 && now - m_lastTickMs > CPinvaneDlg::kCyclePeriodMs * 3 / 2)
            ++m_late;
        m_lastTickMs = now;
        ++m_ticks;
    }

    void TakeSample()
    {
        const double seconds = static_cast<double>(m_clock.elapsed() - m_origin) / 1000.0;
        m_samples.push_back({seconds, RssKb()});
        std::printf("sample t_s=%.0f rss_kb=%ld ticks=%ld late=%ld\n", seconds, m_samples.back().rssKb, m_ticks, m_late);
        std::fflush(stdout);
        if (seconds + 0.5 >= m_durationS) {
            Finish();
            return;
        }
        const int sampleS = EnvInt("PINVANE_SOAK_SAMPLE_S", 10);
        const qint64 next = m_origin + static_cast<qint64>(m_samples.size()) * sampleS * 1000;
        QTimer::singleShot(static_cast<int>(std::max<qint64>(0, next - m_clock.elapsed())), Qt::PreciseTimer, m_dialog,
                           [this] { TakeSample(); });
    }

    void Finish()
    {
        m_running = false;
        const bool stillRunning = Control(IDC_CLOSE_BUTTON) != nullptr && Control(IDC_CLOSE_BUTTON)->isEnabled();
        long peak = 0;
        for (const Sample& s : m_samples)
            peak = std::max(peak, s.rssKb);
        // The second half apart: start-up caches settle in the first minutes.
        const std::vector<Sample> secondHalf(m_samples.begin() + static_cast<std::ptrdiff_t>(m_samples.size() / 2),
                                             m_samples.end());
        std::printf("soak seconds=%.0f ticks=%ld late=%ld rss_start_kb=%ld rss_end_kb=%ld rss_peak_kb=%ld "
                    "rss_end_over_start=%.4f slope_kb_per_hour=%.1f slope_second_half_kb_per_hour=%.1f "
                    "cycle_running=%s\n",
                    m_samples.back().seconds, m_ticks, m_late, m_samples.front().rssKb, m_samples.back().rssKb, peak,
                    static_cast<double>(m_samples.back().rssKb) / static_cast<double>(m_samples.front().rssKb),
                    SlopeKbPerHour(m_samples), SlopeKbPerHour(secondHalf), stillRunning ? "yes" : "no");
        std::fflush(stdout);
        m_dialog->close();
    }

    QDialog* m_dialog = nullptr;
    QElapsedTimer m_clock;
    bool m_running = false;
    int m_durationS = 0;
    qint64 m_origin = 0;
    qint64 m_lastTickMs = 0;
    long m_ticks = 0;
    long m_late = 0;
    int m_flips = 0;
    std::vector<Sample> m_samples;
};

void InstallProbe()
{
    static CSoakProbe probe;
    QCoreApplication::instance()->installEventFilter(&probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)

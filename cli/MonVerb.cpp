#include "ReadingSink.h"
#include "Recording.h"
#include "Stop.h"
#include "Verbs.h"
#include "driver/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

namespace cli {

namespace {

// Without --period, mon reads as fast as the exchange goes while the watched pins change, and
// once a millisecond after 10 ms without a change: quiet pins cost little, and a wave keeps
// every edge. --period=0 reads as fast as the exchange goes throughout.
constexpr std::uint64_t kQuietAfterMicros = 10'000;
constexpr std::uint64_t kQuietPeriodMicros = 1'000;

std::string Seconds(std::uint64_t micros)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%09llu", static_cast<unsigned long long>(micros / 1'000'000),
                  static_cast<unsigned long long>(micros % 1'000'000 * 1'000));
    return text;
}

// The wall time of the edge, for %U and %L.
std::string WallTime(bool utc)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1'000'000'000;
    std::tm parts{};
    if (utc)
        gmtime_r(&seconds, &parts);
    else
        localtime_r(&seconds, &parts);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%09lld%s", date, static_cast<long long>(nanos), utc ? "Z" : "");
    return text;
}

// The edges of the watched pins, printed in gpiomon's shape or by -F, or as JSON.
class CEdgePrinter final : public IReadingSink {
public:
    CEdgePrinter(CSession& session, std::vector<int> pins, std::vector<std::string> names)
        : m_session(session), m_pins(std::move(pins)), m_names(std::move(names)),
          m_initialState(session.options.Has("initial-state")), m_edges(session.options.Text("edges").value_or("both")),
          m_format(session.options.Text("format")), m_numEvents(session.options.Number("num-events"))
    {
    }

    void OnReading(const Reading& reading) override
    {
        if (!m_previous) {
            m_previous = reading.levels;
            if (m_initialState)
                PrintLevels(m_session, m_pins, m_names, reading.levels, reading.micros);
            return;
        }
        const std::uint16_t changed = *m_previous ^ reading.levels;
        m_previous = reading.levels;
        for (std::size_t i = 0; i < m_pins.size() && !Done(); ++i) {
            const int pin = m_pins[i];
            if (((changed >> pin) & 1u) == 0)
                continue;
            // Edges of the logical level, as gpiomon -l reports an active-low line.
            const bool rising = m_session.Names().Logical(pin, (reading.levels >> pin) & 1u);
            if ((rising && m_edges == "falling") || (!rising && m_edges == "rising"))
                continue;
            Print(i, rising, reading.micros);
            ++m_events;
        }
    }

    bool Done() const { return m_numEvents && m_events >= *m_numEvents; }
    std::uint64_t Events() const { return m_events; }

private:
    void Print(std::size_t i, bool rising, std::uint64_t micros)
    {
        const int pin = m_pins[i];
        const CPinNamer& namer = m_session.Names();
        const std::string typed = i < m_names.size() ? m_names[i] : std::string();
        const std::string name = typed.empty() && !namer.Net(pin).empty() ? namer.Net(pin) : typed.empty() ? PinName(pin) : typed;
        nlohmann::json object = {{"time", static_cast<double>(micros) / 1e6},
                                 {"edge", rising ? "rising" : "falling"},
                                 {"pin", PinName(pin)},
                                 {"offset", pin},
                                 {"value", rising ? 1 : 0}};
        if (!namer.Net(pin).empty())
            object["net"] = namer.Net(pin);
        m_session.out.Object(object);
        if (m_session.out.Json())
            return;
        if (!m_format) {
            m_session.out.Line(Seconds(micros) + "\t" + (rising ? "rising" : "falling") + "\t" + namer.Quoted(pin, typed));
            return;
        }
        const std::string& format = *m_format;
        std::string line;
        for (std::size_t k = 0; k < format.size(); ++k) {
            if (format[k] != '%' || k + 1 == format.size()) {
                line += format[k];
                continue;
            }
            switch (format[++k]) {
            case 'o':
                line += std::to_string(pin);
                break;
            case 'l':
                line += PrintableText(name);
                break;
            case 'c':
                line += PrintableText(m_session.Device().description);
                break;
            case 'e':
                line += rising ? "1" : "2";
                break;
            case 'E':
                line += rising ? "rising" : "falling";
                break;
            case 'S':
                line += Seconds(micros);
                break;
            case 'U':
                line += WallTime(true);
                break;
            case 'L':
                line += WallTime(false);
                break;
            case '%':
                line += '%';
                break;
            default:
                line += '%';
                line += format[k];
                break;  // unknown codes stay as written
            }
        }
        m_session.out.Line(line);
    }

    CSession& m_session;
    std::vector<int> m_pins;
    std::vector<std::string> m_names;
    const bool m_initialState;
    const std::string m_edges;
    const std::optional<std::string> m_format;
    const std::optional<std::uint64_t> m_numEvents;
    std::optional<std::uint16_t> m_previous;
    std::uint64_t m_events = 0;
};

}  // namespace

int Mon(CSession& session)
{
    const std::vector<int> pins = session.PinsOf(session.options.operands);
    CEdgePrinter printer(session, pins, session.options.operands);
    // Every reading goes to each sink in turn; the recording sees every exchange by itself.
    std::vector<IReadingSink*> sinks = {&printer};

    // Made before the device is opened, so that a file that cannot be made changes nothing. It
    // is finished however mon ends: a stop, an edge count, a driver failure.
    CVerbRecording recording(session);

    const std::optional<std::uint64_t> idleMicros = session.options.Micros("idle-timeout");
    const std::optional<std::uint64_t> period = session.options.Micros("period");  // none: paced by the pins
    const std::uint64_t periodMicros = period.value_or(0);                         // 0: as fast as it goes
    CPinChannel channel = session.Open();  // watching drives nothing: every pin stays an input
    recording.Attach(channel, periodMicros);
    std::uint16_t watched = 0;
    for (const int pin : pins)
        watched = static_cast<std::uint16_t>(watched | 1u << pin);
    const std::uint64_t idle = idleMicros.value_or(0);  // 0: no time-out, as in gpiomon
    std::uint64_t lastEdge = Clock().NowMicros();
    std::uint64_t lastChange = lastEdge;
    std::optional<std::uint16_t> previous;
    std::uint64_t eventsBefore = 0;
    while (!StopRequested() && !printer.Done()) {
        const std::uint64_t started = Clock().NowMicros();
        const Reading reading{started, channel.Exchange(), channel.direction, channel.driven};
        for (IReadingSink* sink : sinks)
            sink->OnReading(reading);
        if (printer.Events() != eventsBefore) {
            eventsBefore = printer.Events();
            lastEdge = reading.micros;
        } else if (idle != 0 && reading.micros - lastEdge >= idle) {
            break;
        }
        const std::uint16_t levels = reading.levels & watched;
        if (previous && *previous != levels)
            lastChange = reading.micros;
        previous = levels;
        const std::uint64_t pace =
            !period && reading.micros - lastChange >= kQuietAfterMicros ? kQuietPeriodMicros : periodMicros;
        if (pace > 0) {
            const std::uint64_t spent = Clock().NowMicros() - started;
            if (spent < pace && !WaitMicros(pace - spent))
                break;
        }
    }
    recording.Finish();
    return kExitDone;
}

}  // namespace cli

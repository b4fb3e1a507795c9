// capture: the MPSSE samples the pins at its own pace into a .sr or .vcd file.
#include "Duration.h"
#include "HeldLink.h"
#include "Recording.h"
#include "Stop.h"
#include "Verbs.h"
#include "driver/Clock.h"
#include "mpsse/Capture.h"
#include "record/CaptureFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace cli {

namespace {

// The chip's command and answer FIFOs: they size the batches and place a stall.
std::size_t FifoBytes(const ChipInfo& chip)
{
    // The type is matched exactly. The result goes both to PlanCapture and into the limits of
    // RunCapture, so the two work from one size.
    if (chip.type == "FT2232H")
        return 4096;
    return 1024;  // FT232H, and the smaller where the chip is not known
}

// Wire names that viewers take as one token and decoders match: letters, digits, _ - . [ ].
bool GoodName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (const char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-'))
            return false;
    return true;
}

// The wires' names: the board's net names where it has them (as the VCD of mon and run names
// them), else GPIOL0..GPIOH7; --names over both.
std::vector<std::string> NamesOf(CSession& session, const std::vector<int>& pins)
{
    // The wire names are indexed by pin number, while the result runs parallel to pins: names[i]
    // belongs to pins[i], the pairing the capture header relies on.
    const auto wires = WireNames(session.Names());
    std::vector<std::string> names;
    for (const int pin : pins)
        names.push_back(wires[static_cast<std::size_t>(pin)].empty() ? port::GroupPinName(pin)
                                                                     : wires[static_cast<std::size_t>(pin)]);
    const auto given = session.options.Text("names");
    if (!given)
        return names;
    std::string_view list = *given;
    // Takes one item off the front per turn: "L0=scl,L1=sda" gives "L0=scl", then "L1=sda". A
    // trailing comma just ends the loop, but an empty item between two commas has no '=' and is
    // refused.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string item(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos)
            throw CliExit{kExitUsage, "--names takes PIN=NAME,..., not '" + PrintableText(item) + "'"};
        const auto pin = session.Names().Find(item.substr(0, equals));
        // The split is at the first '=', so a second one stays in the name and GoodName refuses
        // it.
        const std::string name = item.substr(equals + 1);
        if (!pin)
            throw CliExit{kExitUsage, "unknown pin '" + PrintableText(item.substr(0, equals)) + "' in --names"};
        if (!GoodName(name))
            throw CliExit{kExitUsage, "invalid name '" + PrintableText(name) + "' for " + port::PinName(*pin) +
                                          " (letters, digits, _ and -, at most 64)"};
        // The pin's position in pins is also its place in names. A pin named twice keeps the later
        // name.
        const auto at = std::find(pins.begin(), pins.end(), *pin);
        if (at == pins.end())
            throw CliExit{kExitUsage, "--names names " + port::PinName(*pin) + ", which is not captured"};
        names[static_cast<std::size_t>(at - pins.begin())] = name;
    }
    return names;
}

// One edge to start at. The pin number is also the pin's bit in a sample.
struct Trigger {
    int pin;
    std::string edge;  // rising, falling, both
};

// The option may be given more than once, each with its own PIN=EDGE, and the result is empty when
// it is absent. A text without '=' leaves the edge empty and so ends in the same usage error as an
// unknown pin.
std::vector<Trigger> TriggersOf(CSession& session)
{
    std::vector<Trigger> triggers;
    const auto found = session.options.given.find("trigger");
    if (found == session.options.given.end())
        return triggers;
    for (const std::string& text : found->second) {
        const std::size_t equals = text.find('=');
        const auto pin = session.Names().Find(text.substr(0, equals));
        const std::string edge = equals == std::string::npos ? "" : text.substr(equals + 1);
        if (!pin || (edge != "rising" && edge != "falling" && edge != "both"))
            throw CliExit{kExitUsage, "--trigger takes PIN=rising, PIN=falling or PIN=both, not '" + PrintableText(text) + "'"};
        triggers.push_back({*pin, edge});
    }
    return triggers;
}

// Passes the samples on from the first that meets a trigger (all of them without one), up to
// the number wanted.
class CTriggeredSink final : public mpsse::ICaptureSink {
public:
    // m_armed must look at the member, since the parameter has been moved from by then. That works
    // because m_triggers is declared, and so initialised, before m_armed.
    CTriggeredSink(mpsse::ICaptureSink& next, std::vector<Trigger> triggers, std::uint64_t wanted)
        : m_next(next), m_triggers(std::move(triggers)), m_wanted(wanted), m_armed(!m_triggers.empty())
    {
    }

    void Samples(const std::uint16_t* samples, std::size_t count) override
    {
        std::size_t from = 0;
        if (m_armed) {
            // Each sample is compared with the one before it, also across calls, through
            // m_previous. With a rising trigger on pin 0 and samples 0, 0, 1, 1 the loop stops at
            // from = 2, so the sample that shows the new level is the first one passed on. The
            // very first sample cannot fire; it only gives the level to compare with.
            for (; from < count && m_armed; ++from) {
                if (m_havePrevious && Fires(m_previous, samples[from])) {
                    m_armed = false;
                    break;
                }
                m_previous = samples[from];
                m_havePrevious = true;
            }
            if (m_armed)
                return;
        }
        std::size_t n = count - from;
        // m_passed never exceeds m_wanted, so the difference cannot wrap. With 1000 wanted and 900
        // passed, a batch of 256 is cut to 100; after that n is 0 and the next sink is not called.
        // The minimum is taken in 64 bits before it is narrowed.
        if (m_wanted != 0)
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_wanted - m_passed));
        if (n > 0)
            m_next.Samples(samples + from, n);
        m_passed += n;
    }
    void Gap(std::uint64_t ticks) override
    {
        if (m_armed) {
            m_havePrevious = false;  // an edge across a gap is not one the chip saw
        } else if (!Done()) {
            // Gaps are counted only between the trigger and the last sample wanted, so the totals
            // describe what the next sink received.
            m_next.Gap(ticks);
            ++m_gaps;
            m_gapTicks += ticks;
        }
    }

    // Without triggers the sink is never armed, so this is true from the start.
    bool Triggered() const { return !m_armed; }
    // A wanted number of 0 means no limit, and then the sink is never done.
    bool Done() const { return m_wanted != 0 && m_passed >= m_wanted; }
    std::uint64_t Passed() const { return m_passed; }
    std::uint64_t Gaps() const { return m_gaps; }
    std::uint64_t GapTicks() const { return m_gapTicks; }

private:
    // True when at least one trigger sees its edge between the two samples. For pin 3, before
    // 0x0008 and after 0x0000 make was true and is false, which meets falling and both but not
    // rising.
    bool Fires(std::uint16_t before, std::uint16_t after) const
    {
        for (const Trigger& t : m_triggers) {
            const bool was = (before >> t.pin) & 1u, is = (after >> t.pin) & 1u;
            if (was != is && (t.edge == "both" || (is ? t.edge == "rising" : t.edge == "falling")))
                return true;
        }
        return false;
    }

    mpsse::ICaptureSink& m_next;
    std::vector<Trigger> m_triggers;
    std::uint64_t m_wanted;
    bool m_armed;
    // m_previous means something only while this is true; a gap before the trigger clears it.
    bool m_havePrevious = false;
    std::uint16_t m_previous = 0;
    std::uint64_t m_passed = 0;
    std::uint64_t m_gaps = 0;
    std::uint64_t m_gapTicks = 0;
};

// The default format keeps six significant digits: 100000 prints as 100000, and 1000000 as 1e+06.
std::string Number(double value, const char* format = "%.6g")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// Runs one capture from options to summary. The order matters: options, port kind, pins and plan
// are settled first, then a held device is refused, then the file is created, and only then is the
// device opened. A refusal on the way therefore leaves the pins alone, and one before Create also
// leaves the output path alone.
int Capture(CSession& session)
{
    const Options& o = session.options;
    // Everything that can be wrong on the command line is said before the device is opened.
    if (o.Has("rate") && o.Has("period"))
        throw CliExit{kExitUsage, "capture takes --rate or --period, not both"};
    if (o.Has("duration") && o.Has("samples"))
        throw CliExit{kExitUsage, "capture takes --duration or --samples, not both"};
    const auto path = o.Text("output");
    if (!path)
        throw CliExit{kExitUsage, "capture needs -o FILE (FILE.sr or FILE.vcd)"};
    // The period in picoseconds: 100k samples a second gives 1e12 / 100000 = 10,000,000, and a
    // period of 5 us gives 5,000,000. It stays 0 when neither option is given.
    std::uint64_t periodPicos = 0;
    if (const auto rate = o.Text("rate")) {
        const auto hz = ParseRate(*rate);
        if (!hz)
            throw CliExit{kExitUsage,
                          "invalid rate '" + PrintableText(*rate) + "' for --rate (samples a second: 100000, 100k, 1M)"};
        periodPicos = static_cast<std::uint64_t>(std::llround(1e12 / *hz));
    } else if (const auto period = o.Micros("period")) {
        periodPicos = *period * 1'000'000;
    }
    std::optional<VcdTimescale> timescale;
    if (const auto text = o.Text("timescale")) {
        timescale = VcdTimescale::Parse(*text);
        if (!timescale)
            throw CliExit{kExitUsage, "--timescale takes 1, 10 or 100 of s, ms, us, ns or ps, such as 1us, not '" +
                                          PrintableText(*text) + "'"};
    }

    const ListedDevice& device = session.Device();
    // Each sample reads both groups (0x81 0x83) and is spaced by the H chips' clock-only commands.
    const PortModel& port = session.Port();
    if (!port::IsMpsse(port.kind))
        throw CliExit{kExitUsage, "capture needs an MPSSE, which " + port.Label() + " has not"};
    if (port.kind == port::PortKind::Mpsse8)
        throw CliExit{kExitUsage, "capture reads both pin groups (0x81 0x83), and " + port.Label() +
                                      " has no high byte: 0x83 is no command there"};
    if (port.kind == port::PortKind::Mpsse12)
        throw CliExit{kExitUsage, "capture spaces its samples with the clock-only commands 0x8E and 0x8F, which " + port.Label() +
                                      "'s MPSSE lacks (FT232H and FT2232H have them)"};
    const std::vector<int> pins = session.PinsOf(o.operands);
    const std::vector<std::string> names = NamesOf(session, pins);
    const std::vector<Trigger> triggers = TriggersOf(session);
    std::string error;
    const std::size_t fifo = FifoBytes(device.chip);
    // A fresh session: every pin an input, so capture drives nothing.
    const auto plan = mpsse::PlanCapture(periodPicos, 0, error, fifo);
    if (!plan)
        throw CliExit{kExitUsage, error};
    // 0 stands for no limit. A duration is turned into samples at the plan's rate, not the rate
    // asked for, so the plan must exist first: 10 ms at 100000 samples/s is 10000 * 100000 / 1e6 =
    // 1000. The minimum of 1 keeps a very short duration from rounding to 0 and so running without
    // end.
    std::uint64_t wanted = o.Number("samples").value_or(0);
    if (const auto duration = o.Micros("duration"))
        wanted = std::max<std::uint64_t>(
            1, static_cast<std::uint64_t>(std::llround(static_cast<double>(*duration) * plan->RateHz() / 1e6)));

    // The capture talks to the MPSSE itself, which a held session's requests cannot.
    if (const auto held = CHeldLink::IfHeld(device.serial))
        throw CliExit{kExitHeld, PrintableText(device.serial) + " is held by pinvane-cli hold (pid " +
                                     std::to_string(held->HolderPid()) + "): release it to capture"};
    const CaptureHeader header{device.description, device.serial, session.driverName, pins, names, *plan};
    std::unique_ptr<CCaptureFile> file = CCaptureFile::Create(*path, header, timescale, error);
    if (!file)
        throw CliExit{kExitUsage, error};

    CPinChannel channel = session.Open();
    CTriggeredSink sink(*file, triggers, wanted);
    mpsse::CaptureLimits limits;
    // With a trigger, samples read before it must not count towards the number wanted, so
    // RunCapture gets no limit of its own and the stop function ends the run once the sink has
    // passed enough.
    limits.samples = triggers.empty() ? wanted : 0;
    limits.answerFifoBytes = fifo;
    limits.stop = [&] { return StopRequested() || sink.Done(); };
    // A progress line on a terminal, a few times a second.
    const bool terminal = !session.out.Json() && ::isatty(2) != 0;
    const std::uint64_t started = Clock().NowMicros();
    std::uint64_t lastShown = 0;
    // The counts handed in are ignored in favour of the sink's, which leave out what came before
    // the trigger. At most one line is shown per 250,000 us, and none with JSON output or when
    // standard error is not a terminal.
    limits.progress = [&](std::uint64_t, std::uint64_t) {
        const std::uint64_t now = Clock().NowMicros();
        if (!terminal || now - lastShown < 250'000)
            return;
        lastShown = now;
        const double seconds = static_cast<double>(now - started) / 1e6;
        // The carriage return rewrites the same line, and the trailing spaces cover the end of a
        // longer one before it. The lower bound on seconds avoids a division by zero.
        std::cerr << "\rcapture: " << sink.Passed() << " samples" << (sink.Triggered() ? "" : " (waiting for the trigger)")
                  << ", " << Number(static_cast<double>(sink.Passed()) / std::max(seconds, 1e-9), "%.0f") << " samples/s, "
                  << sink.Gaps() << " gaps   " << std::flush;
    };
    const mpsse::CaptureResult result = mpsse::RunCapture(channel.Device(), *plan, sink, limits);
    if (terminal)
        std::cerr << "\r\033[K" << std::flush;
    // Finish comes before the check, so that a failure while the file is being completed is
    // reported too.
    file->Finish();
    if (file->Failed())
        throw CliExit{kExitDriverFailed, "capture stopped: " + file->Error()};

    // Time by the chip's clock for the samples kept, gaps not included: 1000 samples at 100000
    // samples/s are 0.01 s.
    const double chipSeconds = static_cast<double>(sink.Passed()) / plan->RateHz();
    const double hostSeconds = static_cast<double>(result.hostMicros) / 1e6;
    const double gapMs = static_cast<double>(sink.GapTicks()) * 1e3 / mpsse::kMasterHz;
    // "samples" is what the sink passed on, while "host_rate" divides RunCapture's own count by
    // the host's time, so with a trigger the two need not agree. "triggered" is also true when no
    // trigger was asked for.
    session.out.Object({{"file", *path},
                        {"samples", sink.Passed()},
                        {"rate", plan->RateHz()},
                        {"seconds", chipSeconds},
                        {"host_rate", hostSeconds > 0 ? static_cast<double>(result.samples) / hostSeconds : 0.0},
                        {"gaps", sink.Gaps()},
                        {"gap_ms", gapMs},
                        {"stall_bound_us", result.boundMicros},
                        {"triggered", triggers.empty() || sink.Triggered()}});
    std::string line = "captured " + std::to_string(sink.Passed()) + " samples of " + std::to_string(pins.size()) + " pins at " +
                       Number(plan->RateHz()) + " samples/s (" + Number(chipSeconds) + " s on the chip's clock; the host took " +
                       Number(hostSeconds) + " s), " + std::to_string(sink.Gaps()) + " gaps";
    if (sink.Gaps() > 0)
        line += " (" + Number(gapMs) + " ms)";
    // A trigger that never came is told in the summary and in "triggered", but the exit status is
    // still kExitDone.
    if (!triggers.empty() && !sink.Triggered())
        line += "; the trigger never came";
    session.out.Line(line + " -> " + PrintableText(*path));
    return kExitDone;
}

}  // namespace cli

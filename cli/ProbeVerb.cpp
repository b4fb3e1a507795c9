/*
 * Drives one pin at a time high and then low, reads the whole port after each change, and turns
 * the readings into a table, JSON objects, JUnit cases and an exit status. With a board loaded,
 * the readings are gathered first and JudgeNets then weighs them against the wiring; without one,
 * ProbePins judges each pin as soon as it is read. Both ways check the pins before driving the
 * first, work through a channel whose direction and driven words go out at Exchange, and finish
 * with an exchange that has every pin as an input.
 */
#include "DesignProbe.h"
#include "JUnit.h"
#include "Recording.h"
#include "Verbs.h"

#include "driver/Clock.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

// The table and the JSON share these words; whatever is neither Pass nor Fail reads as skipped.
const char* VerdictText(Verdict verdict)
{
    return verdict == Verdict::Pass ? "pass" : verdict == Verdict::Fail ? "fail" : "skipped";
}

// The probe against the board file's wiring: every pin read at rest, then each chosen pin that
// may be driven driven high and low alone, every pin read each time; the nets judged after.
int ProbeBoard(CSession& session, const board::Board& board)
{
    std::vector<int> chosen;
    // Keeps each pin once, so that naming a net and also one of its pins does not list that pin
    // twice.
    const auto choose = [&](int pin) {
        if (std::find(chosen.begin(), chosen.end(), pin) == chosen.end())
            chosen.push_back(pin);
    };
    // Without operands every pin the board file lists is chosen.
    if (session.options.operands.empty()) {
        for (const board::PinEntry& entry : board.pins)
            choose(entry.pin);
    }
    for (const std::string& name : session.options.operands) {
        // A net name chooses all of its pins.
        if (const board::Net* net = board.NetNamed(name); net != nullptr && !port::ParsePin(name, session.Port())) {
            // A name that ParsePin accepts does not come here: it means the pin, even if a net is
            // called the same. The net holds indexes into board.pins, not pin numbers, hence the
            // second lookup.
            for (const std::size_t i : net->pins)
                choose(board.pins[i].pin);
        } else {
            choose(session.Names().Pin(name));
        }
    }
    // From here on the order in which the operands were given has no effect.
    std::sort(chosen.begin(), chosen.end());

    CVerbRecording recording(session);
    CJUnitReport junit(session, "probe " + (board.name.empty() ? board.path : board.name));
    // Taken before the device is opened, so the reported time includes the opening.
    const std::uint64_t started = Clock().NowMicros();
    CPinChannel channel = session.Open();
    recording.Attach(channel);
    ProbeReadings readings;
    for (const int pin : PinsToDrive(board, chosen))
        channel.CheckDrivable(static_cast<std::uint16_t>(1u << pin));
    // The resting levels must be read before the first pin is driven. The drivability check has by
    // now gone over all the pins to be driven, not one at a time between exchanges.
    readings.rest = channel.Exchange();
    for (const int pin : PinsToDrive(board, chosen)) {
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        // Assigned, not or-ed in: the pin driven before becomes an input in the same exchange that
        // makes this one an output. For L3 the word is 0x0008, for H0 0x0100.
        channel.direction = bit;
        channel.driven = bit;
        const std::uint16_t whenHigh = channel.Exchange();
        channel.driven = 0;
        // The second exchange happens inside the braces, after driven was cleared, so the pair is
        // the reading at high, then the reading at low.
        readings.driven[pin] = {whenHigh, channel.Exchange()};
    }
    // Changing the two words alone leaves the last pin an output; the exchange after them is what
    // releases it.
    channel.direction = 0;
    channel.driven = 0;
    channel.Exchange();

    const std::vector<NetReport> reports = JudgeNets(board, chosen, readings, kPinBits);
    // The starting widths are the lengths of the headings net, pins, expected and seen. The
    // verdict comes last and needs no width.
    std::size_t widths[4] = {3, 4, 8, 4};
    std::vector<std::string> pinTexts;
    for (const NetReport& r : reports) {
        std::string pins;
        for (const int pin : r.pins)
            pins += (pins.empty() ? "" : " ") + PinName(pin);
        // Kept in the order of the reports, since the table loop below looks the text up by the
        // report's index.
        pinTexts.push_back(pins);
        widths[0] = std::max(widths[0], r.net.size());
        widths[1] = std::max(widths[1], pins.size());
        widths[2] = std::max(widths[2], r.expected.size());
        widths[3] = std::max(widths[3], r.seen.size());
    }
    const auto row = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                         const std::string& e) {
        const auto pad = [](std::string text, std::size_t width) { return text + std::string(width - text.size() + 2, ' '); };
        session.out.Line(pad(PrintableText(a), widths[0]) + pad(b, widths[1]) + pad(PrintableText(c), widths[2]) +
                         pad(PrintableText(d), widths[3]) + e);
    };
    row("net", "pins", "expected", "seen", "verdict");
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const NetReport& r = reports[i];
        row(r.net, pinTexts[i], r.expected, r.seen, VerdictText(r.verdict));
        passed += r.verdict == Verdict::Pass ? 1 : 0;
        failed += r.verdict == Verdict::Fail ? 1 : 0;
        skipped += r.verdict == Verdict::Skipped ? 1 : 0;
        nlohmann::json pins = nlohmann::json::array();
        for (const int pin : r.pins)
            pins.push_back(PinName(pin));
        session.out.Object({{"net", r.net},
                            {"pins", pins},
                            {"expected", r.expected},
                            {"seen", r.seen},
                            {"verdict", VerdictText(r.verdict)},
                            {"faults", r.faults}});
    }
    // The faults follow the finished table so as not to break its columns; in JSON they are
    // already in each net's object.
    for (const NetReport& r : reports)
        for (const std::string& fault : r.faults)
            session.out.Line(PrintableText(r.net) + ": " + PrintableText(fault));
    // The nets share the same exchanges, so no net has a time of its own. Each case gets an equal
    // part: 0.2 s over 4 nets is 0.05 s each.
    const double seconds = static_cast<double>(Clock().NowMicros() - started) / 1e6;
    for (const NetReport& r : reports) {
        std::string text = "expected: " + r.expected + "\nseen: " + r.seen;
        for (const std::string& fault : r.faults)
            text += "\n" + fault;
        const JUnitCase::Outcome outcome = r.verdict == Verdict::Pass   ? JUnitCase::Outcome::Passed
                                           : r.verdict == Verdict::Fail ? JUnitCase::Outcome::Failed
                                                                        : JUnitCase::Outcome::Skipped;
        // The short message is the first fault, or the levels seen when there is none; the longer
        // text holds every fault.
        junit.Add({"net " + r.net + " (" +
                       [&] {
                           std::string pins;
                           for (const int pin : r.pins)
                               pins += (pins.empty() ? "" : " ") + PinName(pin);
                           return pins;
                       }() +
                       ")",
                   seconds / static_cast<double>(reports.empty() ? 1 : reports.size()), outcome,
                   r.faults.empty() ? r.seen : r.faults.front(), text});
    }
    junit.Write(seconds);
    session.out.Line(std::to_string(passed) + " net" + (passed == 1 ? "" : "s") + " passed, " + std::to_string(failed) +
                     " failed" + (skipped > 0 ? ", " + std::to_string(skipped) + " skipped" : std::string()));
    session.out.Object({{"result", failed == 0 ? "pass" : "fail"},
                        {"nets", reports.size()},
                        {"passed", passed},
                        {"failed", failed},
                        {"skipped", skipped}});
    // Skipped nets do not count against the board: only a failed one changes the exit status.
    return failed > 0 ? kExitDifference : kExitDone;
}

}  // namespace

// Walking one and walking zero: each chosen pin is driven high, then low, while every other pin
// is an input. A pin that does not follow its own drive is stuck; another chosen pin that follows
// it both ways is tied to it. All pins are inputs again at the end.
int Probe(CSession& session)
{
    session.CheckPinsEarly(session.options.operands);
    if (const board::Board* board = session.Board())
        return ProbeBoard(session, *board);
    std::vector<int> pins = session.PinsOf(session.options.operands);
    CVerbRecording recording(session);
    CJUnitReport junit(session, "probe");
    const std::uint64_t started = Clock().NowMicros();
    CPinChannel channel = session.Open();
    recording.Attach(channel);
    // Only the default choice is thinned out. A pin asked for by name stays in the list and has to
    // pass CheckDrivable in ProbePins.
    if (session.options.operands.empty()) {
        // All pins, as far as they can be driven: the CBUS pins that are no I/O are left out and
        // named. When none can be, the probe says why of the first.
        std::vector<int> drivable;
        std::string left;
        for (const int pin : pins) {
            if (channel.WhyNotDriven(pin).empty())
                drivable.push_back(pin);
            else
                left += (left.empty() ? "" : ", ") + session.Port().Pin(pin)->name;
        }
        if (!drivable.empty() && !left.empty()) {
            session.out.Message("probe leaves out " + left + ": not I/O in the EEPROM (info --eeprom --cbus)");
            pins = std::move(drivable);
        }
    }
    const int faults = ProbePins(session, channel, pins, &junit);
    // A recording that could not be written throws here, ahead of the probe's own status.
    recording.Finish();
    junit.Write(static_cast<double>(Clock().NowMicros() - started) / 1e6);
    return faults > 0 ? kExitDifference : kExitDone;
}

// Returns the number of pins that are not ok and leaves all pins as inputs. junit may be null, and
// the caller writes the report. Example with L0 and L2 probed: L0 driven reads 0x0005 at high and
// 0x0000 at low, so L0 follows its drive, L2 follows it too, and L0 is tied with L2.
int ProbePins(CSession& session, CPinChannel& channel, const std::vector<int>& pins, CJUnitReport* junit)
{
    const PortModel port = session.Port();
    int faults = 0;
    std::vector<std::string> rows;
    for (const int pin : pins)
        channel.CheckDrivable(static_cast<std::uint16_t>(1u << pin));
    for (const int pin : pins) {
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        channel.direction = bit;
        channel.driven = bit;
        const std::uint16_t whenHigh = channel.Exchange();
        channel.driven = 0;
        const std::uint16_t whenLow = channel.Exchange();

        std::string result = "ok";
        std::vector<std::string> tied;
        // The high reading is judged first, so a pin that reads wrong both times is called
        // stuck-low. A stuck pin is not searched for ties, as nothing could follow it.
        if ((whenHigh & bit) == 0)
            result = "stuck-low";
        else if ((whenLow & bit) != 0)
            result = "stuck-high";
        else {
            // A pin must follow both ways to count: one that is held high or held low by the board
            // matches only one of the two readings.
            for (const int other : pins) {
                const auto otherBit = static_cast<std::uint16_t>(1u << other);
                if (other != pin && (whenHigh & otherBit) != 0 && (whenLow & otherBit) == 0)
                    tied.push_back(PinName(other));
            }
            if (!tied.empty())
                result = "tied";
        }
        // Counts pins, not connections: a bridge found from both of its ends makes two faults.
        faults += result == "ok" ? 0 : 1;
        std::string with;
        for (const std::string& t : tied)
            with += (with.empty() ? "" : ",") + t;
        if (junit != nullptr)
            junit->Add({"pin " + PinName(pin), 0, result == "ok" ? JUnitCase::Outcome::Passed : JUnitCase::Outcome::Failed,
                        PinName(pin) + " " + result + (with.empty() ? "" : " with " + with),
                        "expected: follows its own drive, reaches no other probed pin\nseen: " + result +
                            (with.empty() ? "" : " with " + with)});
        // The padded columns take 24 characters and fifteen tied names with their commas 44, so
        // the row fits; snprintf would cut a longer one.
        char row[96];
        std::snprintf(row, sizeof row, "%-4s %-7s %-10s %s", PinName(pin).c_str(), port::ChipPinName(pin, port).c_str(),
                      result.c_str(), with.c_str());
        rows.emplace_back(row);
        session.out.Object(
            {{"pin", PinName(pin)}, {"chip_name", port::ChipPinName(pin, port)}, {"result", result}, {"tied", tied}});
    }
    channel.direction = 0;
    channel.driven = 0;
    channel.Exchange();

    session.out.Line("pin  chip    result     with");
    for (std::string& row : rows) {
        // The last column is empty for a pin that is tied to nothing, which leaves the padding of
        // the one before it at the end.
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        session.out.Line(row);
    }
    session.out.Object({{"result", faults == 0 ? "pass" : "fail"}, {"pins", pins.size()}, {"faults", faults}});
    return faults;
}

}  // namespace cli

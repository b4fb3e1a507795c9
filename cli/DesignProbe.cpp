/*
 * Compares what a probe of the pins read with the wiring the board file intends. PinsToDrive first
 * narrows the chosen pins to those that may be driven. JudgeNets then takes the readings, one at
 * rest and a high and low pair for each driven pin, and turns them into one report per net.
 * Neither touches the device or keeps state, so the results depend on the arguments alone.
 */
#include "DesignProbe.h"

#include "Devices.h"

#include <algorithm>

namespace cli {

namespace {

// Bit n of a reading is the level of pin n, so 0x0005 has pins 0 and 2 high.
bool Bit(std::uint16_t levels, int pin) { return ((levels >> pin) & 1u) != 0; }

std::string Join(const std::vector<std::string>& parts, const char* between)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : between) + part;
    return text;
}

std::string Level(bool high) { return high ? "high" : "low"; }

// A pin as the report names it: with its net when it is not the net being judged.
std::string Other(const board::Board& board, int pin, const std::string& net)
{
    const board::PinEntry* entry = board.PinAt(pin);
    if (entry == nullptr || entry->net.empty())
        return PinName(pin) + " (no net)";
    if (entry->net == net)
        return PinName(pin);
    return PinName(pin) + " (" + entry->net + ")";
}

}  // namespace

// The pins a probe may drive, in the order chosen and each once: 3, 5, 3 gives 3, 5. A pin the
// board file doesn't mention is kept.
std::vector<int> PinsToDrive(const board::Board& board, const std::vector<int>& chosen)
{
    std::vector<int> pins;
    for (const int pin : chosen) {
        const board::PinEntry* entry = board.PinAt(pin);
        // tieHigh is optional and is tested for being set, not for its value, so a pin tied low is
        // left out as well as one tied high. Driving either could work against a fixed level. A
        // pulled pin stays in.
        if (entry != nullptr && (entry->leaveAlone || entry->tieHigh))
            continue;
        if (std::find(pins.begin(), pins.end(), pin) == pins.end())
            pins.push_back(pin);
    }
    return pins;
}

// Reports the board's nets first, in the board's order, then the chosen pins that have no net.
std::vector<NetReport> JudgeNets(const board::Board& board, const std::vector<int>& chosen, const ProbeReadings& readings,
                                 int pinCount)
{
    const auto isChosen = [&](int pin) { return std::find(chosen.begin(), chosen.end(), pin) != chosen.end(); };
    std::vector<NetReport> reports;
    // Judges one net in two passes, first the levels at rest and then what each driven pin
    // reaches. The list of pins must not be empty, since the first name is used for a net of one.
    const auto judge = [&](const std::string& name, const std::vector<int>& pins) {
        NetReport report{name, pins, {}, {}, Verdict::Pass, {}};
        const auto inNet = [&](int pin) { return std::find(pins.begin(), pins.end(), pin) != pins.end(); };
        std::vector<std::string> expected;
        std::vector<std::string> seen;
        std::vector<std::string> names;
        for (const int pin : pins)
            names.push_back(PinName(pin));
        expected.push_back(pins.size() > 1 ? Join(names, "-") + " joined" : names.front() + " on its own");
        bool judged = false;
        for (const int pin : pins) {
            const board::PinEntry* entry = board.PinAt(pin);
            const std::optional<bool> tie = entry != nullptr ? entry->tieHigh : std::nullopt;
            const std::optional<bool> pull = entry != nullptr ? entry->pullHigh : std::nullopt;
            if (entry != nullptr && entry->leaveAlone)
                expected.push_back(PinName(pin) + " left alone");
            if (!tie && !pull)
                continue;
            // A tie wins over a pull when the board gives both.
            const bool want = tie ? *tie : *pull;
            expected.push_back(PinName(pin) + (tie ? " tied " : " pulled ") + (tie ? Level(want) : want ? "up" : "down"));
            // A pin that wasn't chosen still adds to what is expected, but its level is not
            // judged.
            if (!isChosen(pin))
                continue;
            judged = true;
            const bool rest = Bit(readings.rest, pin);
            seen.push_back(PinName(pin) + " reads " + Level(rest));
            if (rest != want)
                report.faults.push_back(PinName(pin) + " reads " + Level(rest) + " with nothing driven, expected " + Level(want) +
                                        (tie ? " (tied)" : " (pulled)"));
        }
        for (const int pin : pins) {
            const auto found = readings.driven.find(pin);
            if (found == readings.driven.end())
                continue;
            judged = true;
            const ProbeReadings::Driven& d = found->second;
            // A driven pin must read back both levels itself. If it doesn't, what the others read
            // says nothing about joins, so the rest is skipped for this pin.
            if (!Bit(d.whenHigh, pin) || Bit(d.whenLow, pin)) {
                const std::string stuck = PinName(pin) + " stuck " + Level(Bit(d.whenHigh, pin));
                seen.push_back(stuck);
                report.faults.push_back(stuck + " (driven high and low, it reads " + Level(Bit(d.whenHigh, pin)) + ")");
                continue;
            }
            std::vector<std::string> reached;
            for (int other = 0; other < pinCount; ++other) {
                // Another pin counts as reached only if it follows both ways. With pin 0 driven,
                // 0x0007 when high and 0x0004 when low, pin 1 is reached; pin 2 is high both times
                // and is not.
                if (other == pin || !Bit(d.whenHigh, other) || Bit(d.whenLow, other))
                    continue;
                reached.push_back(Other(board, other, name));
                if (!inNet(other))
                    report.faults.push_back(PinName(pin) + " reaches " + Other(board, other, name) +
                                            (isChosen(other) ? "" : ", which is not probed") + ": not joined on the board");
            }
            // The opposite fault: a pin of the same net that fails to follow, whether or not it
            // was chosen.
            for (const int other : pins) {
                if (other != pin && (!Bit(d.whenHigh, other) || Bit(d.whenLow, other)))
                    report.faults.push_back(PinName(pin) + " does not reach " + PinName(other) + " (read " +
                                            Level(Bit(d.whenHigh, other)) + " when driven high, " + Level(Bit(d.whenLow, other)) +
                                            " when driven low)");
            }
            seen.push_back(PinName(pin) + " reaches " + (reached.empty() ? "nothing" : Join(reached, ", ")));
        }
        report.expected = Join(expected, "; ");
        // With nothing measured the net is skipped, since an empty list of faults would otherwise
        // count as a pass.
        if (!judged) {
            report.verdict = Verdict::Skipped;
            report.seen = "not driven (left alone, tied or not probed)";
        } else {
            report.seen = Join(seen, "; ");
            report.verdict = report.faults.empty() ? Verdict::Pass : Verdict::Fail;
        }
        reports.push_back(std::move(report));
    };

    for (const board::Net& net : board.nets) {
        std::vector<int> pins;
        // A net lists positions in board.pins, not pin numbers, so they are translated here.
        for (const std::size_t i : net.pins)
            pins.push_back(board.pins[i].pin);
        if (std::any_of(pins.begin(), pins.end(), isChosen))
            judge(net.name, pins);
    }
    // A pin without a net is judged as a net of one, so anything it reaches is a fault.
    for (const int pin : chosen) {
        const board::PinEntry* entry = board.PinAt(pin);
        if (entry == nullptr || entry->net.empty())
            judge("-", {pin});
    }
    return reports;
}

}  // namespace cli

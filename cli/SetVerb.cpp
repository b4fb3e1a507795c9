#include "Verbs.h"

#include "HeldLink.h"
#include "Recording.h"
#include "Stop.h"
#include "driver/Clock.h"
#include "mpsse/DriveMismatch.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace cli {

int ReportMismatches(CSession& session, const CPinChannel& channel, std::uint16_t levels)
{
    const std::uint16_t mismatched = MismatchedOutputs(channel.direction, channel.driven, levels);
    const CPinNamer& namer = session.Names();
    int count = 0;
    for (int pin = 0; pin < kPinBits; ++pin) {
        if (((mismatched >> pin) & 1u) == 0)
            continue;
        ++count;
        const bool driven = (channel.driven >> pin) & 1u;
        session.out.Message(namer.Label(pin) + " is driven " + (driven ? "high" : "low") + " but reads " +
                            (driven ? "low" : "high"));
        nlohmann::json object = {{"mismatch", PinName(pin)}, {"driven", driven ? 1 : 0}, {"read", driven ? 0 : 1}};
        if (const std::string net = namer.Net(pin); !net.empty())
            object["net"] = net;
        session.out.Object(object);
    }
    return count;
}

void RefuseLeaveAlone(const CPinNamer& names, int pin, PinValue value)
{
    if (value == PinValue::Input || !names.LeaveAlone(pin))
        return;
    const board::PinEntry* entry = names.Board()->PinAt(pin);
    throw CliExit{kExitUsage, names.Label(pin) + " is to be left alone (" + PrintableText(names.Board()->path) + ":" +
                                  std::to_string(entry->line) + "); pinvane-cli does not drive it"};
}

namespace {

// How often a held set reads the pins back, so that a device that leaves ends the hold.
constexpr std::uint64_t kHoldPollMicros = 100'000;

// Holds the pins for `micros` (none: until a stop), exchanging them again every poll period:
// a device that went away raises the driver's failure. False when a stop came first.
bool Hold(CPinChannel& channel, std::optional<std::uint64_t> micros)
{
    const std::uint64_t start = Clock().NowMicros();
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t end = !micros || *micros > limit - start ? limit : start + *micros;
    for (;;) {
        const std::uint64_t now = Clock().NowMicros();
        if (now >= end)
            return true;
        if (!WaitMicros(std::min(end - now, kHoldPollMicros)))
            return false;
        if (Clock().NowMicros() < end)
            channel.Exchange();
    }
}

}  // namespace

int Set(CSession& session)
{
    // Names and values are checked before the device is listed: a wrong one is a usage error
    // whatever is attached.
    const bool nets = session.NetNamesPossible();
    std::vector<int> pins;
    std::vector<std::string> spellings;
    for (const std::string& operand : session.DeviceKnown() ? std::vector<std::string>() : session.options.operands) {
        if (const auto assignment = EarlyAssignment(operand, nets)) {
            pins.push_back(assignment->first);
            spellings.push_back(AssignedName(operand));
        }
    }
    if (const std::string repeated = RepeatedPin(pins, spellings); !repeated.empty())
        throw CliExit{kExitUsage, repeated};
    pins.clear();
    spellings.clear();
    const CPinNamer& namer = session.Names();
    std::vector<std::pair<int, PinValue>> assignments;
    for (const std::string& operand : session.options.operands) {
        assignments.push_back(ParseAssignment(operand, namer));
        RefuseLeaveAlone(namer, assignments.back().first, assignments.back().second);
        pins.push_back(assignments.back().first);
        spellings.push_back(AssignedName(operand));
    }
    if (const std::string repeated = RepeatedPin(pins, spellings); !repeated.empty())
        throw CliExit{kExitUsage, repeated};

    // Opened directly every pin starts an input; through a session the others stay as they are.
    CVerbRecording recording(session);
    CPinChannel channel = session.Open();
    recording.Attach(channel);
    std::uint16_t named = 0;  // the outputs this set drives, which its toggling changes
    for (const auto& [pin, value] : assignments)
        if (value != PinValue::Input)
            channel.CheckDrivable(static_cast<std::uint16_t>(1u << pin));
    for (const auto& [pin, value] : assignments) {
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        channel.direction =
            static_cast<std::uint16_t>(value == PinValue::Input ? channel.direction & ~bit : channel.direction | bit);
        channel.driven = static_cast<std::uint16_t>(value == PinValue::High ? channel.driven | bit : channel.driven & ~bit);
        named = static_cast<std::uint16_t>(value == PinValue::Input ? named & ~bit : named | bit);
    }
    int mismatches = ReportMismatches(session, channel, channel.Exchange());

    const std::vector<std::uint64_t> periods = session.options.MicrosList("toggle");
    const std::optional<std::uint64_t> hold = session.options.Micros("hold-period");
    // A stop is how an endless hold or toggling ends; one that cuts a timed hold or a finite
    // sequence short is reported as such.
    bool endless = false;
    bool stopped = false;
    if (!periods.empty()) {
        // gpioset's toggling: after each period the outputs change level; a last period of 0
        // ends the sequence, any other repeats it until a stop. As in gpioset, no period is
        // shorter than the hold period, and the last levels are held for it too.
        const bool repeat = periods.back() != 0;
        endless = repeat;
        do {
            for (std::size_t i = 0; i < periods.size() && !stopped; ++i) {
                if (i + 1 == periods.size() && !repeat)
                    break;
                stopped = !Hold(channel, hold ? std::max(periods[i], *hold) : periods[i]);
                if (stopped)
                    break;
                channel.driven = static_cast<std::uint16_t>(channel.driven ^ (channel.direction & named));
                mismatches += ReportMismatches(session, channel, channel.Exchange());
            }
        } while (repeat && !stopped);
        if (!repeat && !stopped && hold)
            stopped = !Hold(channel, *hold);
    } else if (hold) {
        stopped = !Hold(channel, *hold);
    } else if (channel.Held() == nullptr) {  // a session keeps the pins by itself
        endless = true;
        stopped = !Hold(channel, std::nullopt);
    }
    recording.Finish();
    if (stopped && !endless) {
        session.out.Message("interrupted by " + StopSignalName() + " before the hold ended");
        return StoppedStatus();
    }
    return mismatches > 0 ? kExitDifference : kExitDone;
}

}  // namespace cli

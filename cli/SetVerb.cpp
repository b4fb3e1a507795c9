#include "Verbs.h"

#include "HeldLink.h"
#include "Recording.h"
#include "Stop.h"
#include "mpsse/DriveMismatch.h"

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

int Set(CSession& session)
{
    const CPinNamer& namer = session.Names();
    std::vector<std::pair<int, PinValue>> assignments;
    for (const std::string& operand : session.options.operands) {
        assignments.push_back(ParseAssignment(operand, namer));
        RefuseLeaveAlone(namer, assignments.back().first, assignments.back().second);
    }

    // Opened directly every pin starts an input; through a session the others stay as they are.
    CVerbRecording recording(session);
    CPinChannel channel = session.Open();
    recording.Attach(channel);
    std::uint16_t named = 0;  // the outputs this set drives, which its toggling changes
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
    if (!periods.empty()) {
        // gpioset's toggling: after each period the outputs change level; a last period of 0
        // ends the sequence, any other repeats it until a stop.
        const bool repeat = periods.back() != 0;
        bool running = true;
        do {
            for (std::size_t i = 0; i < periods.size() && running; ++i) {
                if (i + 1 == periods.size() && !repeat)
                    break;
                running = WaitMicros(periods[i]);
                if (!running)
                    break;
                channel.driven = static_cast<std::uint16_t>(channel.driven ^ (channel.direction & named));
                mismatches += ReportMismatches(session, channel, channel.Exchange());
            }
        } while (repeat && running);
        if (!repeat && hold)
            WaitMicros(*hold);
    } else if (hold) {
        WaitMicros(*hold);
    } else if (channel.Held() == nullptr) {
        WaitForStop();  // a session keeps the pins by itself
    }
    recording.Finish();
    return mismatches > 0 ? kExitDifference : kExitDone;
}

}  // namespace cli

#include "Verbs.h"

#include <cstdio>

namespace cli {

// Walking one and walking zero: each chosen pin is driven high, then low, while every other pin
// is an input. A pin that does not follow its own drive is stuck; another chosen pin that follows
// it both ways is tied to it. All pins are inputs again at the end.
int Probe(CSession& session)
{
    const std::vector<int> pins = session.PinsOf(session.options.operands);
    const PortModel port = session.Port();
    CPinChannel channel = session.Open();

    int faults = 0;
    std::vector<std::string> rows;
    for (const int pin : pins) {
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        if (session.Names().LeaveAlone(pin)) {
            // The board file says so: never driven.
            rows.push_back(PinName(pin) + std::string(4 - PinName(pin).size() + 1, ' ') + port::ChipPinName(pin, port) +
                           "  left-alone");
            session.out.Object({{"pin", PinName(pin)}, {"chip_name", port::ChipPinName(pin, port)}, {"result", "left-alone"}});
            continue;
        }
        channel.direction = bit;
        channel.driven = bit;
        const std::uint16_t whenHigh = channel.Exchange();
        channel.driven = 0;
        const std::uint16_t whenLow = channel.Exchange();

        std::string result = "ok";
        std::vector<std::string> tied;
        if ((whenHigh & bit) == 0)
            result = "stuck-low";
        else if ((whenLow & bit) != 0)
            result = "stuck-high";
        else {
            for (const int other : pins) {
                const auto otherBit = static_cast<std::uint16_t>(1u << other);
                if (other != pin && (whenHigh & otherBit) != 0 && (whenLow & otherBit) == 0)
                    tied.push_back(session.Names().Label(other));
            }
            if (!tied.empty())
                result = "tied";
        }
        faults += result == "ok" ? 0 : 1;

        std::string with;
        for (const std::string& t : tied)
            with += (with.empty() ? "" : ",") + t;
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
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        session.out.Line(row);
    }
    session.out.Object({{"result", faults == 0 ? "pass" : "fail"}, {"pins", pins.size()}, {"faults", faults}});
    return faults > 0 ? kExitDifference : kExitDone;
}

}  // namespace cli

#include "Verbs.h"

#include "driver/Clock.h"

namespace cli {

void PrintLevels(CSession& session, const std::vector<int>& pins, const std::vector<std::string>& names, std::uint16_t levels,
                 std::uint64_t micros)
{
    std::string line;
    nlohmann::json values = nlohmann::json::object();
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const bool high = (levels >> pins[i]) & 1u;
        // Named as typed, as gpioget does; all sixteen by their L/H names.
        const std::string name = i < names.size() ? names[i] : PinName(pins[i]);
        if (!line.empty())
            line += ' ';
        if (session.options.Has("numeric"))
            line += high ? "1" : "0";
        else
            line += "\"" + PrintableText(name) + "\"=" + (high ? "active" : "inactive");
        values[PinName(pins[i])] = high ? 1 : 0;
    }
    session.out.Line(line);
    session.out.Object({{"time", static_cast<double>(micros) / 1e6}, {"levels", levels}, {"pins", values}});
}

int Get(CSession& session)
{
    const std::vector<int> pins = session.PinsOf(session.options.operands);
    CPinChannel channel = session.Open();
    const std::uint16_t levels = channel.Exchange();  // every pin an input, as the reset left them
    PrintLevels(session, pins, session.options.operands, levels, Clock().NowMicros());
    return kExitDone;
}

}  // namespace cli

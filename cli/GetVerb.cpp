#include "Verbs.h"

#include "driver/Clock.h"

namespace cli {

void PrintLevels(CSession& session, const std::vector<int>& pins, const std::vector<std::string>& names, std::uint16_t levels,
                 std::uint64_t micros)
{
    const CPinNamer& namer = session.Names();
    std::string line;
    nlohmann::json values = nlohmann::json::object();
    nlohmann::json nets = nlohmann::json::object();
    for (std::size_t i = 0; i < pins.size(); ++i) {
        // Logical, as gpioget -l prints an active-low line.
        const bool active = namer.Logical(pins[i], (levels >> pins[i]) & 1u);
        // Named as typed, as gpioget does; all sixteen by their L/H names, or their nets.
        if (!line.empty())
            line += ' ';
        if (session.options.Has("numeric"))
            line += active ? "1" : "0";
        else
            line += namer.Quoted(pins[i], i < names.size() ? names[i] : std::string()) + "=" + (active ? "active" : "inactive");
        values[PinName(pins[i])] = active ? 1 : 0;
        if (const std::string net = namer.Net(pins[i]); !net.empty())
            nets[PinName(pins[i])] = net;
    }
    session.out.Line(line);
    nlohmann::json object = {{"time", static_cast<double>(micros) / 1e6}, {"levels", levels}, {"pins", values}};
    if (!nets.empty())
        object["nets"] = nets;
    session.out.Object(object);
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

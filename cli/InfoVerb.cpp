#include "Verbs.h"

#include <cstdio>

namespace cli {

namespace {

// A few words on what the group can do on the chip's MPSSE.
std::string GroupAbility(bool highGroup, const ChipInfo& chip)
{
    if (chip.type == "unknown")
        return "not known for this chip";
    if (chip.type == "FT232R" || (chip.type == "FT4232H" && chip.interfaceLetter > 'B') ||
        (chip.type == "FT2232D" && chip.interfaceLetter != 'A'))
        return "none: no MPSSE on this interface";
    if (!highGroup)
        return "8 pins, each an input or an output";
    if (chip.type == "FT4232H")
        return "none: no high byte on this chip";
    if (chip.type == "FT2232D")
        return "4 pins (0-3), each an input or an output; 4-7 are not brought out";
    return "8 pins, each an input or an output";
}

}  // namespace

// Names and abilities only: the device is chosen but not opened, so its pins are left alone.
int Info(CSession& session)
{
    const ListedDevice& d = session.Device();
    const CPinNamer& names = session.Names();
    session.out.Line("\"" + PrintableText(d.description) + "\" " + d.chip.type + " - " + std::to_string(kPinBits) + " pins:");
    for (const bool high : {false, true}) {
        const std::string group = high ? "GPIOH" : "GPIOL";
        const std::string chipGroup = port::ChipPinName(high ? 8 : 0, session.Port());
        const std::string ability = GroupAbility(high, d.chip);
        session.out.Line("\t" + group + " (" + chipGroup.substr(0, chipGroup.size() - 1) + "0-7): " + ability);
        session.out.Object({{"group", group}, {"chip_group", chipGroup.substr(0, chipGroup.size() - 1)}, {"ability", ability}});
    }
    for (int pin = 0; pin < kPinBits; ++pin) {
        char line[96];
        std::snprintf(line, sizeof line, "\tpin %2d:\t%s\t%s\t%s", pin, PinName(pin).c_str(),
                      port::ChipPinName(pin, session.Port()).c_str(),
                      port::MpsseReaches(pin, d.chip) ? "input/output" : "not brought out");
        nlohmann::json object = {{"pin", pin},
                                 {"name", PinName(pin)},
                                 {"chip_name", port::ChipPinName(pin, session.Port())},
                                 {"group", pin < 8 ? "GPIOL" : "GPIOH"},
                                 {"usable", port::MpsseReaches(pin, d.chip)}};
        std::string text = line;
        if (const board::PinEntry* entry = names.Board() != nullptr ? names.Board()->PinAt(pin) : nullptr) {
            text += "\t\"" + PrintableText(entry->net) + "\"";
            object["net"] = entry->net;
            const auto level = [](bool high) { return high ? "high" : "low"; };
            std::string use;
            const auto add = [&](const std::string& word) { use += (use.empty() ? "" : " ") + word; };
            if (entry->activeLow)
                add("active-low");
            if (entry->direction != board::Direction::Any)
                add(entry->direction == board::Direction::Out ? "output" : "input");
            if (entry->safeHigh)
                add(std::string("safe=") + level(*entry->safeHigh));
            if (entry->pullHigh)
                add(std::string("pull-") + (*entry->pullHigh ? "up" : "down"));
            if (entry->tieHigh)
                add(std::string("tied-") + level(*entry->tieHigh));
            if (entry->leaveAlone)
                add("leave-alone");
            if (!use.empty())
                text += "\t" + use;
            object["active_low"] = entry->activeLow;
            object["direction"] = entry->direction == board::Direction::Any   ? nlohmann::json()
                                  : entry->direction == board::Direction::Out ? nlohmann::json("out")
                                                                              : nlohmann::json("in");
            object["safe"] = entry->safeHigh ? nlohmann::json(level(*entry->safeHigh)) : nlohmann::json();
            object["pull"] = entry->pullHigh ? nlohmann::json(*entry->pullHigh ? "up" : "down") : nlohmann::json();
            object["tie"] = entry->tieHigh ? nlohmann::json(level(*entry->tieHigh)) : nlohmann::json();
            object["leave_alone"] = entry->leaveAlone;
        }
        session.out.Line(text);
        session.out.Object(object);
    }
    return kExitDone;
}

}  // namespace cli

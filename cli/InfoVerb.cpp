#include "Verbs.h"

#include <cstdio>

namespace cli {

// Names and abilities only: the device is chosen but not opened, so its pins are left alone.
int Info(CSession& session)
{
    const ListedDevice& d = session.Device();
    session.out.Line("\"" + PrintableText(d.description) + "\" " + d.chip.type + " - " + std::to_string(kPinCount) + " pins:");
    for (const bool high : {false, true}) {
        const std::string group = high ? "GPIOH" : "GPIOL";
        const std::string chipGroup = ChipPinName(high ? 8 : 0, d.chip);
        const std::string ability = GroupAbility(high, d.chip);
        session.out.Line("\t" + group + " (" + chipGroup.substr(0, chipGroup.size() - 1) + "0-7): " + ability);
        session.out.Object({{"group", group}, {"chip_group", chipGroup.substr(0, chipGroup.size() - 1)}, {"ability", ability}});
    }
    for (int pin = 0; pin < kPinCount; ++pin) {
        char line[96];
        std::snprintf(line, sizeof line, "\tpin %2d:\t%s\t%s\t%s", pin, PinName(pin).c_str(), ChipPinName(pin, d.chip).c_str(),
                      PinUsable(pin, d.chip) ? "input/output" : "not brought out");
        session.out.Line(line);
        session.out.Object({{"pin", pin},
                            {"name", PinName(pin)},
                            {"chip_name", ChipPinName(pin, d.chip)},
                            {"group", pin < 8 ? "GPIOL" : "GPIOH"},
                            {"usable", PinUsable(pin, d.chip)}});
    }
    return kExitDone;
}

}  // namespace cli

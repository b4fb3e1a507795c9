#pragma once
// What a pin's boxes say when the pointer rests on them, and to assistive tools: the pin's name,
// then each thing known of it, a line each. Whatever adds such a line adds it here, so that the
// lines of different sources share the one tooltip instead of replacing each other.
#include <optional>
#include <string>

struct PinToolTipLines {
    std::string pin;                    // the pin's name, "GPIOL1"
    std::optional<std::string> net;     // the board's name for it, "SDA (active low)"
    std::optional<std::string> port;    // what the port makes of the pin
    std::optional<std::string> eeprom;  // what the EEPROM makes of it
};

// "GPIOL1: SDA (active low)", then the port's and the EEPROM's lines, each on a line of its own
// ("GPIOL1" heads them when there is no net). Empty when there is no line at all: the box then
// has no tooltip.
std::string PinToolTip(const PinToolTipLines& lines);

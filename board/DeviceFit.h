#pragma once
// Which listed device a board file is on, and the chip's pin names it is read against: the one
// rule for both programs.
#include "BoardFile.h"
#include "port/PortModel.h"

#include <string>

namespace board {

// A listed device as far as a board file can tell it.
struct ListedIdentity {
    std::string description;
    std::string serial;
    std::string usbLocation;  // empty where the backend has none
    port::ChipInfo chip;
};

// Every field the file gives matches the device. A two-interface chip lists each interface as
// the chip's serial and description with the interface's letter added; the file may name either.
bool DeviceFits(const ListedIdentity& device, const DeviceSpec& spec);
// The fields given, for messages: "serial PVSIM01, \"Sim 1 FT232H loop\"", or "any device".
std::string SpecText(const DeviceSpec& spec);
// The names of the port's chip, for ResolveBoard. A name of the 16-pin layout parses on any
// MPSSE port, so that a pin the chip lacks is named as such.
PinNaming NamingOf(const port::PortModel& port);

}  // namespace board

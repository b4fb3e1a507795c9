#pragma once
// How a port sits in the main dialog's two groups of pin boxes: the groups' titles, and what
// each pin box says of its pin (its name on the chip, why the port lacks it, what the EEPROM
// makes of it). Bit i of the dialog's 16 bits is Bit i of GPIOL, bit 8+i Bit i of GPIOH.
#include "port/Eeprom.h"
#include "port/PortModel.h"

#include <cstdint>
#include <string>

// The bit of a pin box (Data or Dir) 0-15, or -1 for a control that is none.
int BitOfPinBox(int id);
bool IsDirBox(int id);

// A group's title for the port: "ADBUS0-7", "ACBUS0-3", "D0-D7", "CBUS0-3", "no high byte".
std::string GroupTitle(const port::PortModel& port, bool high);
// What the group's frame says when the pointer rests on it: the port's kind and pins, and on
// an FT232H's MPSSE that ACBUS8 and ACBUS9 are out of its reach.
std::string GroupNote(const port::PortModel& port, bool high);

// The name a pin box goes by: the chip's name of a pin the port has ("ADBUS3", "D1", "ACBUS8"),
// else its row's ("GPIOH0").
std::string PinBoxName(const port::PortModel& port, int bit);
// The pin box's line about the port: "GPIOL3 of FT4232H A's MPSSE (8 pins)", "RXD: bit-bang
// port of FT232R (8 pins)"; for a bit the port lacks, why ("FT4232H A has no high byte").
std::string PortLine(const port::PortModel& port, int bit);
// Why a Dir box is kept unchecked-and-off: the CBUS pin is not I/O in the EEPROM. Empty for a
// pin that may be an output.
std::string NotDrivableLine(const port::PortModel& port, int bit, std::uint16_t drivable, const port::EepromReport* eeprom);
// The EEPROM's function for the pin in the port's mode ("EEPROM: CLK30 - a clock output, not a
// GPIO"); empty when the EEPROM says nothing of it.
std::string EepromLine(const port::PortModel& port, int bit, const port::EepromReport& eeprom);

#pragma once
// The text of the Pin functions view: what the EEPROM of the open device does to its pins in
// the mode in use, its settings and its bytes. Read only; an EEPROM that is blank, badly summed
// or could not be read is said as such, as a fact about the chip rather than a failure.
#include "port/Eeprom.h"
#include "port/PortModel.h"

#include <string>

// device: the open device's row text; null port and report: no device is open.
std::string PinFunctionsText(const std::string& device, const port::PortModel* port, const port::EepromReport* eeprom);
// The view's text while no device is open.
extern const char* const kPinFunctionsClosedText;

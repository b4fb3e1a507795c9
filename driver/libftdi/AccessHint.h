#pragma once
// What a user without access to the USB device node is told on stderr, beside the message box:
// libftdi's and libusb's own words and how to grant the access.
#include "driver/PrintableText.h"

#include <string>

// Where this build's install rules put the udev rule (absolute).
std::string UdevRulesDirectory();

// The text: what failed (libftdi's error string, libusb's error name) on its first line and
// the fix on lines indented below it, without the program's name, which the program puts
// before the message. Both parts are printed as PrintableText. It names where the rule is
// installed, or where this build and the package would install it.
std::string AccessDeniedHint(const std::string& what, const std::string& detail);

// The fix alone: where the udev rule is or how to install it, and how to make it take effect.
std::string AccessFixSteps();

// Tells AccessDeniedHint through the program's notices (driver/Notice.h).
void PrintAccessDeniedHint(const std::string& what, const std::string& detail);

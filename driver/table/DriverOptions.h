#pragma once
// The driver options every program takes: --driver=NAME, --driver NAME, --simulate[=FILE].
#include "DriverTable.h"

#include <string>

// When argv[i] is a driver option, takes it into choice (the last one counts) and returns true,
// with i moved past a separate value and error set when the option is wrong. False otherwise.
bool TakeDriverOption(int argc, const char* const* argv, int& i, DriverChoice& choice, std::string& error);

// The lines of --help for these options and the default choice, from the table.
std::string DriverOptionsUsage();

// One line on the default choice: "Without --driver the program uses d2xx when it can be had, else libftdi."
std::string DefaultDriverText();

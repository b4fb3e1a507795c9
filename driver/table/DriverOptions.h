#pragma once
// The driver options every program takes: --driver=NAME, --driver NAME, --simulate[=FILE].
#include "DriverTable.h"

#include <cstddef>
#include <string>

// When argv[i] is a driver option, takes it into choice (the last one counts) and returns true,
// with i moved past a separate value and error set when the option is wrong. False otherwise.
bool TakeDriverOption(int argc, const char* const* argv, int& i, DriverChoice& choice, std::string& error);

// The lines of --help for these options, from the table: option names from column indent,
// their descriptions from column text, to line up with the program's other options.
std::string DriverOptionsUsage(std::size_t indent = 2, std::size_t text = 21);

// One line on the default choice: "Without --driver the program uses d2xx when it can be had, else libftdi."
std::string DefaultDriverText();

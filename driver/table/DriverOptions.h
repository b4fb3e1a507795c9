#pragma once
// The driver options every program takes: --driver=NAME, --driver NAME, --simulate[=FILE].
#include "DriverTable.h"
#include "OptionParser.h"

#include <span>
#include <string>

// Their declarations, with the table's rows in the help of --driver.
std::span<const OptionDecl* const> DriverOptionDecls();

// When given is a driver option, takes it into choice (the last one counts) and returns true.
bool TakeDriverChoice(const GivenOption& given, DriverChoice& choice);

// One line on the default choice: "Without --driver the program uses d2xx when it can be had, else libftdi."
std::string DefaultDriverText();

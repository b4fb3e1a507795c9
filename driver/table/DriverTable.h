#pragma once
// The table of the driver backends built into this program, and the choice among them.
#include "driver/DriverRow.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Every row, in the order the build added them.
std::span<const DriverRow* const> DriverRows();

// The drivers as the configure summary names them: the rows' names as the build registered them,
// in the same order, then the backends this build left out.
std::span<const char* const> DriverNamesOfTheBuild();

// The row of that name, or null.
const DriverRow* FindDriverRow(std::string_view name);

// The names as a sentence lists them: "d2xx, libftdi or sim".
std::string DriverNameList();

// What the command line asked for.
struct DriverChoice {
    std::string name;          // empty: the default choice
    std::string scenarioPath;  // for the simulated chip
};

struct ChosenDriver {
    std::unique_ptr<IFtDriver> driver;  // null when error is set, or when no backend is built
    std::string name;                   // the backend's name, for the one line on stderr
    std::string error;                  // why the asked-for driver could not be had
    std::vector<std::string> notes;     // what the program should say even so (an unusable library)
};

// The asked-for row's driver; by default the first row marked byDefault that gives one.
ChosenDriver ChooseDriver(const DriverChoice& choice);

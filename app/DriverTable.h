#pragma once
// The one table of driver backends, and the choice among them at start-up.
#include "CommandLine.h"
#include "driver/FtDriver.h"

#include <memory>
#include <string>

struct ChosenDriver {
    std::unique_ptr<IFtDriver> driver;  // null when error is set
    std::string name;                   // the backend's name, for the one line on stderr
    std::string error;                  // why the asked-for driver could not be had
};

ChosenDriver ChooseDriver(const CommandLine& line);

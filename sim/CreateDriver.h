#pragma once
// The simulated chip as a driver backend.
#include "driver/FtDriver.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace sim {

// A scenario file that cannot be read or understood; what() names the file, the line and the fault.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The simulated driver for a scenario file, or for the built-in default scenario when the path
// is empty. Throws ScenarioError.
std::unique_ptr<IFtDriver> CreateDriver(const std::string& scenarioPath);

} // namespace sim

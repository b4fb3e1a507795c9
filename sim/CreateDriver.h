#pragma once
// The simulated chip as a driver backend.
#include "driver/FtDriver.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace sim {

// A scenario file that cannot be read or understood; what() names the file, the line and the
// fault. It goes to a terminal: control characters from the file or its name are replaced.
class ScenarioError : public std::runtime_error {
public:
    explicit ScenarioError(const std::string& what);
};

// The simulated driver for a scenario file, or for the built-in default scenario when the path
// is empty. Throws ScenarioError.
std::unique_ptr<IFtDriver> CreateDriver(const std::string& scenarioPath);

}  // namespace sim

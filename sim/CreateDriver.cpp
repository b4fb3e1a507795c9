#include "CreateDriver.h"

#include "Scenario.h"

namespace sim {

std::unique_ptr<IFtDriver> CreateDriver(const std::string& scenarioPath)
{
    Bench bench = scenarioPath.empty() ? DefaultScenario() : ReadScenario(scenarioPath);
    return bench.Build();
}

} // namespace sim

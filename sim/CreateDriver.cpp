/*
 * Builds the simulated driver from a scenario's bench; error text is made printable once, as the
 * exception is constructed.
 */
#include "CreateDriver.h"

#include "Scenario.h"
#include "driver/PrintableText.h"

namespace sim {

ScenarioError::ScenarioError(const std::string& what) : std::runtime_error(PrintableText(what)) {}

std::unique_ptr<IFtDriver> CreateDriver(const std::string& scenarioPath)
{
    Bench bench = scenarioPath.empty() ? DefaultScenario() : ReadScenario(scenarioPath);
    return bench.Build();
}

}  // namespace sim

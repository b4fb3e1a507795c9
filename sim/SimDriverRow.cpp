/*
 * Offers the simulated driver as a row of the driver table; a scenario error becomes a refusal
 * with its message, not an exception.
 */
#include "CreateDriver.h"
#include "driver/DriverRow.h"

namespace {

std::unique_ptr<IFtDriver> Create(const DriverRequest& request, DriverRefusal& refusal)
{
    try {
        return sim::CreateDriver(request.scenarioPath);
    } catch (const sim::ScenarioError& e) {
        refusal.why = e.what();
        refusal.whole = true;
        return nullptr;
    }
}

}  // namespace

extern const DriverRow kSimDriverRow = {"sim", "the simulated chip (also --simulate[=FILE])", false, Create};

#include "DriverTable.h"

#include "sim/CreateDriver.h"

ChosenDriver ChooseDriver(const CommandLine& line)
{
    ChosenDriver chosen;
    switch (line.driver) {
    case CommandLine::Driver::Sim:
        chosen.name = "sim";
        try {
            chosen.driver = sim::CreateDriver(line.scenarioPath);
        } catch (const sim::ScenarioError& e) {
            chosen.error = e.what();
        }
        break;
    case CommandLine::Driver::D2xx:
        chosen.error = "the d2xx driver is not built into this program";
        break;
    case CommandLine::Driver::LibFtdi:
        chosen.error = "the libftdi driver is not built into this program";
        break;
    case CommandLine::Driver::Default:
        // No real backend yet: the no-device driver lists nothing.
        chosen.name = "none";
        break;
    }
    return chosen;
}

#include "DriverTable.h"

#include "driver/d2xx/LoadD2xxDriver.h"
#include "sim/CreateDriver.h"

ChosenDriver ChooseDriver(const CommandLine& line)
{
    ChosenDriver chosen;
    // With no driver asked for, the vendor's library where it is installed, else the next best
    // below. A library that is not there is the common case on Linux and goes unmentioned.
    if (line.driver == CommandLine::Driver::Default) {
        std::string whyNot;
        chosen.driver = LoadD2xxDriver(whyNot);
        if (chosen.driver != nullptr) {
            chosen.name = "d2xx";
            return chosen;
        }
    }

    switch (line.driver) {
    case CommandLine::Driver::Sim:
        chosen.name = "sim";
        try {
            chosen.driver = sim::CreateDriver(line.scenarioPath);
        } catch (const sim::ScenarioError& e) {
            chosen.error = e.what();
        }
        break;
    case CommandLine::Driver::D2xx: {
        std::string whyNot;
        chosen.driver = LoadD2xxDriver(whyNot);
        if (chosen.driver != nullptr)
            chosen.name = "d2xx";
        else
            chosen.error = "cannot use the d2xx driver: " + whyNot;
        break;
    }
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

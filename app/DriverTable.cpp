#include "DriverTable.h"

#include "driver/d2xx/LoadD2xxDriver.h"
#include "sim/CreateDriver.h"
#ifdef PINVANE_HAVE_LIBFTDI
#include "driver/libftdi/CreateLibFtdiDriver.h"
#endif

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
    case CommandLine::Driver::Default:
#ifdef PINVANE_HAVE_LIBFTDI
        chosen.name = "libftdi";
        chosen.driver = CreateLibFtdiDriver();
#else
        if (line.driver == CommandLine::Driver::LibFtdi)
            chosen.error = "the libftdi driver is not built into this program";
        else
            chosen.name = "none";  // no real backend: the no-device driver lists nothing
#endif
        break;
    }
    return chosen;
}

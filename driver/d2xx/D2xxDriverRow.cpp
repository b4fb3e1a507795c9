/*
 * Offers the D2XX library as a driver row whose factory passes on the reason for a failed load.
 */
#include "LoadD2xxDriver.h"
#include "driver/DriverRow.h"

namespace {

std::unique_ptr<IFtDriver> Create(const DriverRequest&, DriverRefusal& refusal)
{
    bool found = false;
    std::unique_ptr<IFtDriver> driver = LoadD2xxDriver(refusal.why, &found);
    refusal.absent = !found;
    return driver;
}

}  // namespace

// The extern gives this constant external linkage, which constants at namespace scope lack by
// default.
extern const DriverRow kD2xxDriverRow = {"d2xx", "the vendor's D2XX library (libftd2xx), when installed", true, Create};

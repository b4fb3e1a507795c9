/*
 * Offers the libftdi backend as a driver table row, which extern makes visible elsewhere.
 */
#include "CreateLibFtdiDriver.h"
#include "driver/DriverRow.h"

namespace {

std::unique_ptr<IFtDriver> Create(const DriverRequest&, DriverRefusal&) { return CreateLibFtdiDriver(); }

}  // namespace

extern const DriverRow kLibFtdiDriverRow = {"libftdi", "libftdi1 over libusb", true, Create};

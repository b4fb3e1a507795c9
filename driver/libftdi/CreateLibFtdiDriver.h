#pragma once
// The libftdi1 backend: real FTDI devices on Linux, through libftdi1 and libusb.
#include "driver/FtDriver.h"

#include <memory>

std::unique_ptr<IFtDriver> CreateLibFtdiDriver();

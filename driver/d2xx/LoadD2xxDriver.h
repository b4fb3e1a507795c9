#pragma once
// The vendor's D2XX library as a driver backend, when it is installed and complete.
#include "driver/FtDriver.h"

#include <memory>
#include <string>

// Loads the library and resolves all eleven functions. Null when the library cannot be loaded or
// lacks a function; whyNot then says why. libraryFound (when given) tells whether the library
// itself was there. Prints nothing: the program decides what to say.
std::unique_ptr<IFtDriver> LoadD2xxDriver(std::string& whyNot, bool* libraryFound = nullptr);

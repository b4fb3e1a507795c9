#pragma once
// pinvane-cli as a function: the arguments after the program's name, its three streams, and
// the exit status. A driver given here is used in place of the driver options (tests).
#include "driver/FtDriver.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
           IFtDriver* driver = nullptr);

}  // namespace cli

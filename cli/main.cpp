// pinvane-cli: the pin tester for scripts and board tests.
#include "Cli.h"
#include "Stop.h"

#include <iostream>

int main(int argc, char** argv)
{
    cli::InstallStopHandlers();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return cli::RunCli(args, std::cin, std::cout, std::cerr);
}

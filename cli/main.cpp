// pinvane-cli: the pin tester for scripts and board tests.
#include "Cli.h"
#include "Output.h"
#include "Stop.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    cli::InstallStopHandlers();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    int status = cli::RunCli(args, std::cin, std::cout, std::cerr);
    // RunCli has flushed standard output and checked it; a file system may still refuse at the close.
    if (const int error = cli::CloseStandardOutput(); error != 0 && status == cli::kExitDone) {
        const cli::CliExit failure = cli::COutput::WriteFailure(error);
        if (!failure.message.empty())
            std::fprintf(stderr, "pinvane-cli: %s\n", failure.message.c_str());
        status = failure.status;
    }
    return status;
}

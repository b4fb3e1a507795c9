#pragma once
// Runs a viewer's command line (sigrok-cli, vcd2fst) and takes what it printed.
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct CommandRun {
    int status;
    std::string output;  // stdout and stderr
};

inline CommandRun RunCommand(const std::string& command)
{
    CommandRun run{-1, {}};
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

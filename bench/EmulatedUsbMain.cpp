/*
 * Restarts the process with a changed environment where the preload is missing, and runs Google
 * Benchmark on the command line.
 */
#include "EmulatedUsbMain.h"

#include "UsbTestbed.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace bench {

bool UnderUmockdev(char** argv)
{
    if (CUsbTestbed::Available())
        return true;
    std::string preload = "libumockdev-preload.so.0";
    if (const char* before = std::getenv("LD_PRELOAD"); before != nullptr && *before != '\0')
        preload += std::string(":") + before;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    // On success execv does not return, so the line after it means failure. /proc/self/exe names
    // the running binary whatever argv[0] says.
    execv("/proc/self/exe", argv);
    return false;
}

int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

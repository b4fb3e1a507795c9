// One pin exchange through each kind of port's engine, as pinvane-cli drives it, through
// libftdi1 and libusb on umockdev's emulated chips (the latency timer at the program's 16 ms in
// real time), beside the 16-pin MPSSE's in the same run: wall time, since waiting on the USB is
// the cost, and the process's CPU, the emulator's thread included. toggling as on the
// simulated chip (PortBench.cpp).
#include "PortExchanges.h"
#include "UsbTestbed.h"
#include "driver/libftdi/LibFtdiDriver.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

EmulatedChip EmulatedOf(const bench::PortCase& port)
{
    if (std::strcmp(port.chip, "FT4232H") == 0)
        return EmulatedChip::Ft4232h();
    if (std::strcmp(port.chip, "FT232R") == 0)
        return EmulatedChip::Ft232r();
    return EmulatedChip::Ft232h();
}

void Exchanges(benchmark::State& state, const bench::PortCase& port)
{
    CUsbTestbed testbed;
    testbed.Plug(EmulatedOf(port), {.product = port.description, .serial = "B1"});
    CLibFtdiDriver driver;
    CScopedFtDriver use(driver);
    bench::RunExchanges(state, port);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const bench::PortCase& port : bench::kPortCases)
        if (port.emulated)
            benchmark::RegisterBenchmark((std::string("BM_Exchange_") + port.name + "_EmulatedUsb").c_str(), Exchanges, port)
                ->ArgName("toggling")
                ->Arg(1)
                ->Arg(0)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace

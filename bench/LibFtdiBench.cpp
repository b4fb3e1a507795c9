// One pin exchange through libftdi1 and libusb on an emulated FT232H (umockdev answering the
// usbdevfs ioctls, the simulated chip behind them), beside the same exchange on the in-process
// simulated chip, in one run. The emulated chip keeps its latency timer in real time: the
// argument is the latency, 16 ms as the program sets it and 1 ms, the least libftdi1 accepts.
// The CPU time is the process's: it includes the emulator's thread that answers the USB.
#include "UsbTestbed.h"
#include "driver/FtDevice.h"
#include "driver/FtDriver.h"
#include "driver/FtException.h"
#include "driver/libftdi/LibFtdiDriver.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"
#include "sim/Bench.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

bool BringUp(CFtDevice& device, const char* description, std::uint8_t latencyMs)
{
    try {
        BringUpMpsse(device, description);
        device.SetLatencyTimer(latencyMs);
        return SyncMpsse(device, 2000) == 1;
    } catch (CFtException* failure) {
        delete failure;
        return false;
    }
}

template <typename Setup>
void Exchanges(benchmark::State& state, CFtDevice& device, bool synced)
{
    if (!synced) {
        state.SkipWithError("no sync");
        return;
    }
    std::uint8_t data = 0;
    try {
        for (auto _ : state) {
            const PinBytes pins = ExchangePins(device, ++data, 0xFF, 0x00, 0x00);
            benchmark::DoNotOptimize(pins);
        }
    } catch (CFtException* failure) {
        state.SkipWithError(failure->GetErrorText().c_str());
        delete failure;
    }
}

void BM_ExchangePins_LibFtdi_EmulatedUsb(benchmark::State& state)
{
    CUsbTestbed testbed;
    testbed.Plug(EmulatedChip::Ft232h(), {.product = "Bench loopback", .serial = "FT1"});
    CLibFtdiDriver driver;
    CScopedFtDriver use(driver);
    CFtDevice device;
    const bool synced = BringUp(device, "Bench loopback", static_cast<std::uint8_t>(state.range(0)));
    Exchanges<void>(state, device, synced);
}
BENCHMARK(BM_ExchangePins_LibFtdi_EmulatedUsb)->ArgName("latency")->Arg(16)->Arg(1)->UseRealTime();

void BM_ExchangePins_SimulatedChip(benchmark::State& state)
{
    auto chip = sim::Bench().Ft232h("Bench loopback").Loopback().Build();
    CScopedFtDriver use(*chip);
    CFtDevice device;
    const bool synced = BringUp(device, "Bench loopback", 0);
    Exchanges<void>(state, device, synced);
}
BENCHMARK(BM_ExchangePins_SimulatedChip);

} // namespace

int main(int argc, char** argv)
{
    // The emulated device needs umockdev's preload library: start again with it.
    if (!CUsbTestbed::Available()) {
        std::string preload = "libumockdev-preload.so.0";
        if (const char* before = std::getenv("LD_PRELOAD"); before != nullptr && *before != '\0')
            preload += std::string(":") + before;
        setenv("LD_PRELOAD", preload.c_str(), 1);
        execv("/proc/self/exe", argv);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

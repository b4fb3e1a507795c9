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
#include "mpsse/FastPinExchange.h"
#include "mpsse/MpsseConstants.h"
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
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> failure(raised);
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
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> failure(raised);
        state.SkipWithError(failure->GetErrorText().c_str());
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

// The batched exchange and one bare write+read round trip (0x81 0x87, one byte back) through
// the same stack, at the program's latency of 16 ms: wall time.
template <typename Operation>
void OnEmulatedChip(benchmark::State& state, Operation&& operation)
{
    CUsbTestbed testbed;
    testbed.Plug(EmulatedChip::Ft232h(), {.product = "Bench loopback", .serial = "FT1"});
    CLibFtdiDriver driver;
    CScopedFtDriver use(driver);
    CFtDevice device;
    if (!BringUp(device, "Bench loopback", 16)) {
        state.SkipWithError("no sync");
        return;
    }
    try {
        for (auto _ : state)
            operation(device);
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> failure(raised);
        state.SkipWithError(failure->GetErrorText().c_str());
    }
}

void BM_ExchangePinsFast_LibFtdi_EmulatedUsb(benchmark::State& state)
{
    OnEmulatedChip(state, [](CFtDevice& device) { benchmark::DoNotOptimize(ExchangePinsFast(device, 0x5A, 0xFF, 0, 0)); });
}
BENCHMARK(BM_ExchangePinsFast_LibFtdi_EmulatedUsb)->UseRealTime();

void BM_BareRoundTrip_LibFtdi_EmulatedUsb(benchmark::State& state)
{
    OnEmulatedChip(state, [](CFtDevice& device) {
        const std::uint8_t ask[2] = {mpsse::kReadLowByte, mpsse::kSendImmediate};
        device.Write(ask, sizeof ask);
        std::uint8_t answer = 0;
        benchmark::DoNotOptimize(device.Read(&answer, 1));
    });
}
BENCHMARK(BM_BareRoundTrip_LibFtdi_EmulatedUsb)->UseRealTime();

}  // namespace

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

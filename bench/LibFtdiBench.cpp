// One pin exchange through libftdi1 and libusb on an emulated FT232H (umockdev answering the
// usbdevfs ioctls, the simulated chip behind them), beside the same exchange on the in-process
// simulated chip, in one run. The emulated chip keeps its latency timer in real time: the
// argument is the latency, 16 ms as the program sets it and 1 ms, the least libftdi1 accepts.
// The CPU time is the process's: it includes the emulator's thread that answers the USB.
#include "EmulatedUsbMain.h"
#include "UsbTestbed.h"
#include "cli/Cli.h"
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

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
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

// Brings the device up at the latency and runs the operation once an iteration.
template <typename Operation>
void Run(benchmark::State& state, CFtDevice& device, std::uint8_t latencyMs, Operation&& operation)
{
    if (!BringUp(device, "Bench loopback", latencyMs)) {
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

template <typename Operation>
void OnEmulatedChip(benchmark::State& state, std::uint8_t latencyMs, Operation&& operation)
{
    CUsbTestbed testbed;
    testbed.Plug(EmulatedChip::Ft232h(), {.product = "Bench loopback", .serial = "FT1"});
    CLibFtdiDriver driver;
    CScopedFtDriver use(driver);
    CFtDevice device;
    Run(state, device, latencyMs, operation);
}

// The window's exchange, the low byte's levels new each time.
auto Exchange()
{
    return [data = std::uint8_t{0}](CFtDevice& device) mutable {
        benchmark::DoNotOptimize(ExchangePins(device, ++data, 0xFF, 0x00, 0x00));
    };
}

void BM_ExchangePins_LibFtdi_EmulatedUsb(benchmark::State& state)
{
    OnEmulatedChip(state, static_cast<std::uint8_t>(state.range(0)), Exchange());
}
BENCHMARK(BM_ExchangePins_LibFtdi_EmulatedUsb)->ArgName("latency")->Arg(16)->Arg(1)->UseRealTime();

void BM_ExchangePins_SimulatedChip(benchmark::State& state)
{
    auto chip = sim::Bench().Ft232h("Bench loopback").Loopback().Build();
    CScopedFtDriver use(*chip);
    CFtDevice device;
    Run(state, device, 0, Exchange());
}
BENCHMARK(BM_ExchangePins_SimulatedChip);

// The batched exchange and one bare write+read round trip (0x81 0x87, one byte back) through
// the same stack, at the program's latency of 16 ms: wall time.
void BM_ExchangePinsFast_LibFtdi_EmulatedUsb(benchmark::State& state)
{
    OnEmulatedChip(state, 16, [](CFtDevice& device) { benchmark::DoNotOptimize(ExchangePinsFast(device, 0x5A, 0xFF, 0, 0)); });
}
BENCHMARK(BM_ExchangePinsFast_LibFtdi_EmulatedUsb)->UseRealTime();

void BM_BareRoundTrip_LibFtdi_EmulatedUsb(benchmark::State& state)
{
    OnEmulatedChip(state, 16, [](CFtDevice& device) {
        const std::uint8_t ask[2] = {mpsse::kReadLowByte, mpsse::kSendImmediate};
        device.Write(ask, sizeof ask);
        std::uint8_t answer = 0;
        benchmark::DoNotOptimize(device.Read(&answer, 1));
    });
}
BENCHMARK(BM_BareRoundTrip_LibFtdi_EmulatedUsb)->UseRealTime();

// pinvane-cli get on the emulated FT232H, in-process: opening the device itself (listing, bring-up,
// sync, one exchange), and through a held session (one request to the holder, which exchanges).
int Get(CLibFtdiDriver& driver)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    return cli::RunCli({"-d", "serial:FT1", "get", "L0"}, in, out, err, &driver);
}

// Standard output of the holder on its thread: the benchmark waits for its ready line.
class CReadyLine : public std::streambuf {
public:
    bool Wait()
    {
        std::unique_lock lock(m_mutex);
        return m_ready.wait_for(lock, std::chrono::seconds(30), [this] { return m_line; });
    }

protected:
    int_type overflow(int_type c) override
    {
        const std::lock_guard lock(m_mutex);
        if (c == '\n') {
            m_line = true;
            m_ready.notify_all();
        }
        return c;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_line = false;
};

void GetOnEmulatedUsb(benchmark::State& state, bool held)
{
    std::string runtime = (std::filesystem::temp_directory_path() / "pinvane-bench-XXXXXX").string();
    if (mkdtemp(runtime.data()) == nullptr) {
        state.SkipWithError("no runtime folder");
        return;
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    CUsbTestbed testbed;
    testbed.Plug(EmulatedChip::Ft232h(), {.product = "Bench loopback", .serial = "FT1"});
    CLibFtdiDriver driver;
    CScopedFtDriver useDriver(driver);
    CReadyLine ready;
    std::ostream readyStream(&ready);
    std::ostringstream holderErr;
    std::istringstream none;
    std::future<int> holder;
    if (held) {
        holder = std::async(std::launch::async, [&] {
            return cli::RunCli({"-d", "serial:FT1", "hold"}, none, readyStream, holderErr, &driver);
        });
        if (!ready.Wait()) {
            state.SkipWithError("the holder did not start");
            return;
        }
    }
    for (auto _ : state) {
        if (Get(driver) != 0) {
            state.SkipWithError("get failed");
            break;
        }
    }
    if (held) {
        std::istringstream in;
        std::ostringstream out;
        cli::RunCli({"-d", "serial:FT1", "release"}, in, out, out, &driver);
        holder.get();
    }
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime);
}

void BM_Get_DirectOpen_EmulatedUsb(benchmark::State& state) { GetOnEmulatedUsb(state, false); }
BENCHMARK(BM_Get_DirectOpen_EmulatedUsb)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Get_HeldSession_EmulatedUsb(benchmark::State& state) { GetOnEmulatedUsb(state, true); }
BENCHMARK(BM_Get_HeldSession_EmulatedUsb)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::UnderUmockdev(argv))
        return 1;
    return bench::RunBenchmarks(argc, argv);
}

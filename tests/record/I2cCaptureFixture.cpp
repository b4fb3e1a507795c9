// Writes a capture of an I2C bus to the file named: the simulated chip, its MPSSE in clock time,
// with SCL on GPIOL0 and SDA on GPIOL1 driven from outside, captured through the real engine.
// A write of 0x42 to address 0x50 every 2 ms, at 50 kHz, captured at 1 M samples/s for 2.5 ms.
#include "driver/FtDevice.h"
#include "driver/VirtualClock.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/Capture.h"
#include "mpsse/SyncMpsse.h"
#include "record/CaptureFile.h"
#include "sim/Bench.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The bus in steps of 5 us (a quarter of a 50 kHz bit): bit 0 SCL, bit 1 SDA.
std::vector<int> I2cSteps()
{
    std::vector<int> steps(20, 3);  // idle
    const auto put = [&](int scl, int sda) { steps.push_back(scl | (sda << 1)); };
    put(1, 0);  // start: SDA falls while SCL is high
    put(0, 0);
    for (const int byte : {0x50 << 1, 0x42}) {
        for (int bit = 7; bit >= -1; --bit) {  // -1: the ACK, SDA held low by the target
            const int sda = bit < 0 ? 0 : (byte >> bit) & 1;
            put(0, sda);
            put(1, sda);
            put(1, sda);
            put(0, sda);
        }
    }
    put(0, 0);
    put(1, 0);
    put(1, 1);             // stop: SDA rises while SCL is high
    steps.resize(400, 3);  // 2 ms
    return steps;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.sr|FILE.vcd\n", argv[0]);
        return 2;
    }
    CVirtualClock clock(1'000'000);
    CScopedClock useClock(clock);
    const std::vector<int> steps = I2cSteps();
    const auto level = [steps](int bit) {
        return [steps, bit](std::uint64_t nanos) { return ((steps[(nanos / 5000) % steps.size()] >> bit) & 1) != 0; };
    };
    auto sim =
        sim::Bench().Ft232h("Sim I2C", "PVI2C01").TimedMpsse().Signal("GPIOL0", level(0)).Signal("GPIOL1", level(1)).Build();
    CScopedFtDriver useSim(*sim);
    CFtDevice device;
    BringUpMpsse(device, "Sim I2C");
    if (SyncMpsse(device, 2000) == 0)
        return 1;
    std::string error;
    const auto plan = mpsse::PlanCapture(0, 0, error);
    const CaptureHeader header{"Sim I2C", "PVI2C01", "sim", {0, 1}, {"scl", "sda"}, *plan};
    auto file = CCaptureFile::Create(argv[1], header, std::nullopt, error);
    if (!file) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    mpsse::CaptureLimits limits;
    limits.samples = 2500;
    mpsse::RunCapture(device, *plan, *file, limits);
    file->Finish();
    if (file->Failed()) {
        std::fprintf(stderr, "%s\n", file->Error().c_str());
        return 1;
    }
    return 0;
}

#pragma once
// The ports the exchange benchmarks drive, one of each kind, their engines as pinvane-cli makes
// them, and the benchmark loop over whichever driver is installed. Each exchange drives four
// pins (bit 0-3) as outputs and reads the rest.
#include "driver/Clock.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "port/PortEngine.h"
#include "port/PortModel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace bench {

struct PortCase {
    const char* name;         // in the benchmark's name: "Mpsse16_FT232H"
    const char* chip;         // as the chip table names it
    const char* description;  // the device's; on a chip of several interfaces " A", " B", ... follow
    char interfaceLetter;     // 0 on a chip of one interface
    bool cbus;                // its CBUS bit-bang port, not its default one
    bool emulated;            // the USB harness has the chip
    std::uint16_t outputs = 0x000F;

    std::string Listed() const { return interfaceLetter == 0 ? description : std::string(description) + " " + interfaceLetter; }
};

// The 16-pin MPSSE first: the others' baseline.
inline const PortCase kPortCases[] = {
    {"Mpsse16_FT232H", "FT232H", "Bench FT232H", 0, false, true},
    {"Mpsse12_FT2232D", "FT2232D", "Bench FT2232D", 'A', false, false},
    {"Mpsse8_FT4232H", "FT4232H", "Bench FT4232H", 'A', false, true},
    {"BitBang8_FT4232H", "FT4232H", "Bench FT4232H", 'C', false, true},
    {"BitBang8_FT232R", "FT232R", "Bench FT232R", 0, false, true},
    {"Cbus4_FT232R", "FT232R", "Bench FT232R", 0, true, true},
};

// Opens the port by its listed description and brings it up with its engine (the sync
// pinvane-cli uses, every CBUS pin taken as I/O), then exchanges once an iteration: with
// state.range(0) 1 the outputs go to new levels each time, with 0 they stay. Returns the
// clock time the exchanges took on the installed clock, in microseconds; a failure skips the
// benchmark with its text.
inline std::uint64_t RunExchanges(benchmark::State& state, const PortCase& port)
{
    const port::ChipInfo chip = port::ChipOf(port.chip, port.Listed());
    const auto engine =
        port::EngineFor(port.cbus ? port::CbusPortOf(chip) : port::PortOf(chip), {.drivable = 0x000F, .fastSync = true});
    CFtDevice device;
    std::uint64_t micros = 0;
    try {
        if (!engine->BringUp(device, port.Listed().c_str(), FT_OPEN_BY_DESCRIPTION)) {
            state.SkipWithError("no sync");
            return 0;
        }
        const bool toggle = state.range(0) != 0;
        std::uint16_t driven = 0;
        for (auto _ : state) {
            if (toggle)
                driven = static_cast<std::uint16_t>(~driven);
            const std::uint64_t start = Clock().NowMicros();
            benchmark::DoNotOptimize(engine->Exchange(device, port.outputs, driven));
            micros += Clock().NowMicros() - start;
        }
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> failure(raised);
        state.SkipWithError(failure->GetErrorText().c_str());
    }
    return micros;
}

}  // namespace bench

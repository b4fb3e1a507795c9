#pragma once
// States a test's devices and wiring in one line, and gives the simulated driver:
//
//   auto sim = sim::Bench().Ft232h("Sim A").Loopback().Hold("GPIOH3", sim::Low).Build();
//   CScopedFtDriver use(*sim);
//   sim->Device(0).Unplug();
//
// Board and fault settings go to the interface added last; on a two-interface chip to
// interface A, until Interface(1) turns to B. A setting that makes no sense (an unknown pin, a
// description too long for the driver's 64-byte field, ...) throws std::invalid_argument.
#include "Pins.h"
#include "SimDriver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Bench {
public:
    Bench();
    ~Bench();
    Bench(Bench&&) noexcept;
    Bench& operator=(Bench&&) noexcept;

    // An empty serial number gets one made up. A two-interface chip is listed as two devices,
    // description + " A" / " B", serial number + "A" / "B", as the vendor driver lists them.
    Bench& Ft232h(std::string_view description, std::string_view serial = {});
    Bench& Ft2232h(std::string_view description, std::string_view serial = {});
    Bench& Ft232r(std::string_view description, std::string_view serial = {});   // no MPSSE
    Bench& Ft4232h(std::string_view description, std::string_view serial = {});  // A/B: no high byte; C/D: bit-bang
    // Any chip of the chip table by name ("FT2232D", "FT-X", "FT4232HA", ...), with its
    // interfaces and ports; std::invalid_argument for a name it lacks.
    Bench& Chip(std::string_view chip, std::string_view description, std::string_view serial = {});

    // The EEPROM of the chip added last (every interface reads the same one): its bytes.
    Bench& Eeprom(std::vector<std::uint8_t> image);
    // The same by name (sim/EepromImages.h: "none", "blank", "typical", "bad-checksum"), made for
    // the chip added last.
    Bench& EepromPreset(std::string_view name);

    // Which interface of the last chip the following settings go to: 0 = A, 1 = B, ...
    Bench& Interface(int index);

    Bench& Loopback();
    Bench& Wire(std::string_view pinA, std::string_view pinB);
    Bench& Hold(std::string_view pin, Level level);
    Bench& SquareWave(std::string_view pin, std::uint32_t periodMs);
    Bench& SquareWaveNanos(std::string_view pin, std::uint64_t periodNanos);
    Bench& Signal(std::string_view pin, std::function<bool(std::uint64_t nanos)> level);
    // The MPSSE runs in clock time (see CChipPort::SetTiming): the chip's own FIFO sizes, or these.
    Bench& TimedMpsse(std::optional<MpsseTiming> timing = std::nullopt);

    Bench& Mute();
    Bench& MuteAfterMs(std::uint32_t ms);
    Bench& UnplugAfterMs(std::uint32_t ms);
    // The whole chip's plug events, counted from when the bench was made (the program's start):
    // not there until plugged in; pulled out; plugged back after an earlier pull.
    Bench& PlugAtMs(std::uint32_t ms);
    Bench& UnplugAtMs(std::uint32_t ms);
    Bench& ReplugAtMs(std::uint32_t ms);
    Bench& Stray(std::vector<std::uint8_t> bytes, std::uint32_t afterMs = 0);
    Bench& Fail(std::string_view function, FT_STATUS status, std::uint32_t nth = 1, bool fromThenOn = false);

    // The driver with the devices so far; the bench is empty afterwards.
    std::unique_ptr<CSimDriver> Build();

private:
    Bench& AddChip(std::string_view description, std::string_view serial, int interfaces, bool hasMpsse, const char* chipName);
    CSimDevice& Current();
    int PinOf(std::string_view name);

    std::unique_ptr<CSimDriver> m_driver;
    std::vector<CSimDevice*> m_chip;  // the interfaces of the last chip
    int m_interface = 0;
    int m_made = 0;  // chips made, for serial numbers
};

}  // namespace sim

/*
 * Builds up a simulated driver through chained calls that return the bench itself. The chip calls
 * end in AddChip, which hands new devices to m_driver and keeps plain pointers to them in m_chip.
 * Most settings then reach one of those devices through Current(), while an EEPROM image goes to
 * all interfaces of the chip and plug times go to the state they share. A chip therefore has to
 * come before its settings, and Build gives the driver away and starts over with a new one.
 */
#include "Bench.h"

#include "CallFaults.h"
#include "EepromImages.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

constexpr std::size_t kSerialFieldSize = 16;  // the vendor driver's serial number field

// A NUL inside the text would end it early for a reader of C strings, and the length has to leave
// one byte for the terminator: with a field of 16, 15 characters pass and 16 throw.
void CheckText(const std::string& text, std::size_t field, const char* what)
{
    if (text.find('\0') != std::string::npos)
        throw std::invalid_argument(std::string(what) + " contains a NUL character");
    if (text.size() >= field) {
        throw std::invalid_argument(std::string(what) + " \"" + text + "\" is " + std::to_string(text.size()) +
                                    " bytes long; at most " + std::to_string(field - 1) + " fit");
    }
}

}  // namespace

Bench::Bench() : m_driver(std::make_unique<CSimDriver>()) {}
Bench::~Bench() = default;
Bench::Bench(Bench&&) noexcept = default;
Bench& Bench::operator=(Bench&&) noexcept = default;

Bench& Bench::Ft232h(std::string_view description, std::string_view serial)
{
    return AddChip(description, serial, 1, true, "FT232H");
}

Bench& Bench::Ft2232h(std::string_view description, std::string_view serial)
{
    return AddChip(description, serial, 2, true, "FT2232H");
}

Bench& Bench::Ft232r(std::string_view description, std::string_view serial)
{
    return AddChip(description, serial, 1, false, "FT232R");
}

Bench& Bench::Ft4232h(std::string_view description, std::string_view serial)
{
    return AddChip(description, serial, 4, true, "FT4232H");
}

// The name has to match a table row exactly, case included. The port kind of interface A decides
// the MPSSE flag that AddChip gives to all interfaces of the chip.
Bench& Bench::Chip(std::string_view chip, std::string_view description, std::string_view serial)
{
    for (const port::ChipRow& row : port::Chips()) {
        if (chip != row.name)
            continue;
        const bool mpsse = port::IsMpsse(port::PortOf(port::ChipInfo{row.name, 'A', std::string(description)}).kind);
        return AddChip(description, serial, row.interfaces, mpsse, row.name);
    }
    std::string names;
    for (const port::ChipRow& row : port::Chips())
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    throw std::invalid_argument("unknown chip \"" + std::string(chip) + "\" (" + names + ")");
}

Bench& Bench::Eeprom(std::vector<std::uint8_t> image)
{
    if (m_chip.empty())
        throw std::invalid_argument("no device to set up yet");
    // Goes through the whole chip, whichever interface is chosen, so that all of them hold the
    // same bytes.
    for (CSimDevice* device : m_chip)
        device->SetEeprom(image);
    return *this;
}

Bench& Bench::EepromPreset(std::string_view name)
{
    if (m_chip.empty())
        throw std::invalid_argument("no device to set up yet");
    // The sim:: is needed: inside the class the plain name finds this method, not the function
    // that makes the image.
    auto image = sim::EepromPreset(m_chip.front()->ChipName(), name);
    if (!image)
        throw std::invalid_argument("unknown EEPROM \"" + std::string(name) + "\" (" + EepromPresetNames() + ", or its bytes)");
    return Eeprom(std::move(*image));
}

// Checks the names of all interfaces before it adds the first device, so a text that does not fit
// throws while the driver's devices and the chip chosen before are unchanged.
Bench& Bench::AddChip(std::string_view description, std::string_view serial, int interfaces, bool hasMpsse, const char* chipName)
{
    std::string serialText(serial);
    if (serialText.empty()) {
        char made[16];
        // The remainder keeps the number at five digits: the first one is PVS00001, eight
        // characters, which leaves room for an interface letter. Only chips without a serial
        // number of their own are counted.
        std::snprintf(made, sizeof made, "PVS%05d", ++m_made % 100000);
        serialText = made;
    }
    std::vector<std::pair<std::string, std::string>> names;
    for (int i = 0; i < interfaces; ++i) {
        std::string text(description);
        std::string number = serialText;
        // The suffix counts towards the field, so here a serial number may have 14 characters
        // instead of 15, and a description two fewer than on a single-interface chip. "Sim" with
        // "X1" becomes "Sim A" with "X1A" and "Sim B" with "X1B".
        if (interfaces > 1) {
            text += std::string(" ") + static_cast<char>('A' + i);
            number += static_cast<char>('A' + i);
        }
        CheckText(text, kFtTextFieldSize, "description");
        CheckText(number, kSerialFieldSize, "serial number");
        names.emplace_back(std::move(text), std::move(number));
    }

    // One state object for all interfaces, so a plug time set through one of them holds for the
    // whole chip.
    auto chip = std::make_shared<CSimDevice::Chip>();
    m_chip.clear();
    for (auto& [text, number] : names)
        m_chip.push_back(&m_driver->AddDevice(std::make_unique<CSimDevice>(text, number, hasMpsse, chip, chipName)));
    m_interface = 0;
    return *this;
}

Bench& Bench::Interface(int index)
{
    if (m_chip.empty())
        throw std::invalid_argument("no device to set up yet");
    if (index < 0 || index >= static_cast<int>(m_chip.size()))
        throw std::invalid_argument("this chip has no interface " + std::string(1, static_cast<char>('A' + std::max(index, 0))));
    m_interface = index;
    return *this;
}

// m_interface needs no check here: Interface compares it with m_chip, and AddChip and Build set it
// back to 0.
CSimDevice& Bench::Current()
{
    if (m_chip.empty())
        throw std::invalid_argument("no device to set up yet");
    return *m_chip[static_cast<std::size_t>(m_interface)];
}

// Gives the board bit of a pin name on the current interface, whose chip and description decide
// which names exist. Data pins are tried first; on a chip without an MPSSE port, pin 3 of the CBUS
// port becomes 8 + 3 = bit 11.
int Bench::PinOf(std::string_view name)
{
    const CSimDevice& device = Current();
    const port::ChipInfo chip = port::ChipOf(device.ChipName(), device.Description());
    const port::PortModel pins = port::PortOf(chip);
    if (const auto pin = port::ParsePin(name, pins))
        return *pin;
    // The CBUS pins of the bit-bang chips sit on board bits 8-11, which no data pin uses.
    const port::PortModel cbus = port::CbusPortOf(chip);
    if (!port::IsMpsse(pins.kind)) {
        if (const auto pin = port::ParsePin(name, cbus))
            return 8 + *pin;
    }
    throw std::invalid_argument("unknown pin \"" + std::string(name) + "\" (" + port::PinList(pins) +
                                (cbus.pins.empty() ? "" : ", " + cbus.pins.front().name + "-" + cbus.pins.back().name) + ")");
}

Bench& Bench::Loopback()
{
    Current().Board().Loopback();
    return *this;
}

Bench& Bench::Wire(std::string_view pinA, std::string_view pinB)
{
    // Both names are resolved before the board changes, so a wrong one throws with the wiring as
    // it was.
    const int a = PinOf(pinA);
    const int b = PinOf(pinB);
    Current().Board().Wire(a, b);
    return *this;
}

Bench& Bench::Hold(std::string_view pin, Level level)
{
    const int p = PinOf(pin);
    Current().Board().Hold(p, level);
    return *this;
}

Bench& Bench::SquareWave(std::string_view pin, std::uint32_t periodMs)
{
    const int p = PinOf(pin);
    if (periodMs == 0)
        throw std::invalid_argument("a square wave's period must be at least 1 ms");
    Current().Board().SquareWave(p, periodMs);
    return *this;
}

Bench& Bench::SquareWaveNanos(std::string_view pin, std::uint64_t periodNanos)
{
    const int p = PinOf(pin);
    // The level toggles every half period, and half of 1 ns is 0 in whole nanoseconds.
    if (periodNanos < 2)
        throw std::invalid_argument("a square wave's period must be at least 2 ns");
    Current().Board().SquareWaveNanos(p, periodNanos);
    return *this;
}

Bench& Bench::Signal(std::string_view pin, std::function<bool(std::uint64_t nanos)> level)
{
    Current().Board().Signal(PinOf(pin), std::move(level));
    return *this;
}

Bench& Bench::TimedMpsse(std::optional<MpsseTiming> timing)
{
    CSimDevice& device = Current();
    device.Port().SetTiming(timing.value_or(MpsseTiming::ForChip(device.ChipName())));
    return *this;
}

Bench& Bench::Mute()
{
    Current().Mute();
    return *this;
}

Bench& Bench::MuteAfterMs(std::uint32_t ms)
{
    Current().muteAfterMs = ms;
    return *this;
}

Bench& Bench::UnplugAfterMs(std::uint32_t ms)
{
    Current().unplugAfterMs = ms;
    return *this;
}

Bench& Bench::PlugAtMs(std::uint32_t ms)
{
    CSimDevice::Chip& chip = Current().SharedChip();
    if (chip.unplugAt && *chip.unplugAt <= m_driver->StartMicros() + std::uint64_t{ms} * 1000u)
        throw std::invalid_argument("a chip is plugged in before it is unplugged");
    // Marks the chip absent from the start; plugAt only says when it comes.
    chip.plugged = false;
    chip.plugAt = m_driver->StartMicros() + std::uint64_t{ms} * 1000u;
    return *this;
}

Bench& Bench::UnplugAtMs(std::uint32_t ms)
{
    CSimDevice::Chip& chip = Current().SharedChip();
    // Widened to 64 bits before the multiplication, which would wrap in 32 bits from 4,294,968 ms
    // on. The times must strictly increase: after PlugAtMs(500), 500 throws here and 501 passes.
    const std::uint64_t at = m_driver->StartMicros() + std::uint64_t{ms} * 1000u;
    if ((chip.plugAt && at <= *chip.plugAt) || (chip.replugAt && at >= *chip.replugAt))
        throw std::invalid_argument("a chip is unplugged after it is plugged in and before it is plugged back");
    chip.unplugAt = at;
    return *this;
}

Bench& Bench::ReplugAtMs(std::uint32_t ms)
{
    CSimDevice::Chip& chip = Current().SharedChip();
    const std::uint64_t at = m_driver->StartMicros() + std::uint64_t{ms} * 1000u;
    // The order of calls matters: UnplugAtMs has to come first, or there is no pull to compare
    // with.
    if (!chip.unplugAt || at <= *chip.unplugAt)
        throw std::invalid_argument("a chip is plugged back only after an earlier unplug_at_ms");
    chip.replugAt = at;
    return *this;
}

Bench& Bench::Stray(std::vector<std::uint8_t> bytes, std::uint32_t afterMs)
{
    Current().strays.push_back(CSimDevice::Stray{std::move(bytes), afterMs});
    return *this;
}

Bench& Bench::Fail(std::string_view function, FT_STATUS status, std::uint32_t nth, bool fromThenOn)
{
    // Comes first, so even a failure of FT_ListDevices, which the driver keeps and not a device,
    // needs a chip on the bench.
    CSimDevice& device = Current();
    if (!IsDriverCall(function))
        throw std::invalid_argument("unknown driver call \"" + std::string(function) + "\"");
    if (nth < 1)
        throw std::invalid_argument("calls are counted from 1");
    if (function == "FT_ListDevices")
        m_driver->Fail(function, status, nth, fromThenOn);  // made before any device is chosen
    else
        device.Fail(function, status, nth, fromThenOn);
    return *this;
}

std::unique_ptr<CSimDriver> Bench::Build()
{
    // These pointers lead into the driver that is about to leave. m_made runs on, so a chip added
    // later does not start again at the first made-up serial number.
    m_chip.clear();
    m_interface = 0;
    return std::exchange(m_driver, std::make_unique<CSimDriver>());
}

}  // namespace sim

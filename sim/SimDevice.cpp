#include "SimDevice.h"

#include "EepromImages.h"
#include "driver/Clock.h"

#include <algorithm>

namespace sim {

CSimDevice::CSimDevice(std::string description, std::string serial, bool hasMpsse, std::shared_ptr<Chip> chip,
                       std::string chipName)
    : m_description(std::move(description)), m_serial(std::move(serial)), m_chipName(std::move(chipName)),
      m_chip(std::move(chip)), m_port(hasMpsse)
{
    // The interface has what its chip's port model says; a chip not known keeps all 16 pins.
    const port::ChipInfo info = port::ChipOf(m_chipName, m_description);
    const port::PortModel model = port::PortOf(info);
    CChipPort::Ability ability;
    ability.highByte = model.kind != port::PortKind::Mpsse8;
    if (model.kind == port::PortKind::BitBang8 || model.kind == port::PortKind::BitBang4)
        ability.dataPins = static_cast<std::uint8_t>(model.mask & 0xFF);
    ability.cbus = port::HasCbusPort(info);
    if (port::BaseChip(info.type) == "FT232H") {
        // ACBUS5 and ACBUS6 are GPIOH5 and GPIOH6; ACBUS8 and ACBUS9 are on no board pin.
        const int bits[4] = {13, 14, -1, -1};
        std::copy(bits, bits + 4, ability.cbusBits);
    }
    // Without an EEPROM the chip runs on its defaults, in which no CBUS pin is I/O.
    ability.cbusIo = 0;
    m_port.SetAbility(ability);
}

void CSimDevice::SetEeprom(std::vector<std::uint8_t> image)
{
    m_eeprom = std::move(image);
    m_port.SetCbusIo(CbusIoOf(port::ChipOf(m_chipName, m_description), m_eeprom));
}

void CSimDevice::InjectRx(std::vector<std::uint8_t> bytes) { m_port.Arrive(std::move(bytes), Clock().NowMicros()); }

void CSimDevice::Opened(std::uintptr_t handle, std::uint64_t nowMicros)
{
    m_handle = handle;
    // IsOpen compares this count with the chip's, so a later unplug ends the session without
    // touching m_handle.
    m_openUnplugs = m_chip->unplugs;
    m_openedAt = nowMicros;
    m_port.Restart();
    // The timed mute ends with its session; one set through Mute carries over.
    m_mutedByTimer = false;
    m_port.SetMute(m_muted);
    for (const Stray& stray : strays)
        m_port.Arrive(stray.bytes, nowMicros + std::uint64_t{stray.afterMs} * 1000u);
}

void CSimDevice::ApplyPlugEventsAt(std::uint64_t nowMicros)
{
    // The chip's plug events, whether open or not; each happens once.
    Chip& chip = *m_chip;
    if (chip.plugAt && nowMicros >= *chip.plugAt) {
        chip.plugAt.reset();
        Replug();
    }
    if (chip.unplugAt && nowMicros >= *chip.unplugAt) {
        chip.unplugAt.reset();
        Unplug();
    }
    // Waiting until unplugAt is used up keeps the order: when one call jumps past both times, the
    // chip leaves and returns, and the raised count still leaves old handles dead.
    if (chip.replugAt && !chip.unplugAt && nowMicros >= *chip.replugAt) {
        chip.replugAt.reset();
        Replug();
    }
}

void CSimDevice::ApplyTimedFaultsAt(std::uint64_t nowMicros)
{
    const std::uint64_t open = nowMicros - m_openedAt;
    // Unplug raises the count, which makes IsOpen false, so this fires once per open.
    if (unplugAfterMs && open >= std::uint64_t{*unplugAfterMs} * 1000u)
        Unplug();
    if (muteAfterMs && open >= std::uint64_t{*muteAfterMs} * 1000u) {
        m_mutedByTimer = true;
        m_port.SetMute(true);
    }
}

}  // namespace sim

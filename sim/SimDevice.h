#pragma once
// One device as the vendor driver lists it: one interface of a simulated chip, with its
// description, serial number, board and faults. A two-interface chip is two of these.
#include "CallFaults.h"
#include "ChipPort.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class CSimDevice {
public:
    // Shared by the interfaces of one chip: unplugging takes them all away.
    struct Chip {
        bool plugged = true;
        std::uint32_t unplugs = 0;  // handles opened before an unplug stay dead
        // Plugged in, pulled out and plugged back at these clock times (microseconds).
        std::optional<std::uint64_t> plugAt;
        std::optional<std::uint64_t> unplugAt;
        std::optional<std::uint64_t> replugAt;
    };

    CSimDevice(std::string description, std::string serial, bool hasMpsse, std::shared_ptr<Chip> chip, std::string chipName = {});

    const std::string& Description() const { return m_description; }
    const std::string& Serial() const { return m_serial; }
    const std::string& ChipName() const { return m_chipName; }  // "FT232H", ...
    CChipPort& Port() { return m_port; }
    // The EEPROM as its bytes; empty: the chip has none.
    const std::vector<std::uint8_t>& Eeprom() const { return m_eeprom; }
    // Also sets which CBUS pins are I/O, as the chip reads them from it at power-up.
    void SetEeprom(std::vector<std::uint8_t> image);
    CBoard& Board() { return m_port.Board(); }
    bool IsOpen() const { return m_handle != 0 && m_openUnplugs == m_chip->unplugs; }
    bool IsPlugged() const { return m_chip->plugged; }
    Chip& SharedChip() { return *m_chip; }

    // Faults at run time.
    // The chip leaves the bus: calls on open handles fail with FT_IO_ERROR and the device is
    // no longer listed. Replug brings it back, to be opened again.
    void Unplug()
    {
        m_chip->plugged = false;
        ++m_chip->unplugs;
    }
    void Replug() { m_chip->plugged = true; }
    // A mute MPSSE sends no answers, until Mute(false); it stays mute across opens.
    void Mute(bool mute = true)
    {
        m_muted = mute;
        m_port.SetMute(m_muted || m_mutedByTimer);
    }
    // Bytes that appear in the receive queue at once (the device has to be open).
    void InjectRx(std::vector<std::uint8_t> bytes);
    // See CCallFaults::Fail.
    void Fail(std::string_view function, FT_STATUS status, std::uint32_t nth = 1, bool fromThenOn = false)
    {
        m_faults.Fail(function, status, nth, fromThenOn);
    }

    // Faults that come with every open, for scenario files.
    struct Stray {
        std::vector<std::uint8_t> bytes;
        std::uint32_t afterMs;
    };
    std::optional<std::uint32_t> unplugAfterMs;  // unplugged this long after each open
    std::optional<std::uint32_t> muteAfterMs;    // mute this long after each open
    std::vector<Stray> strays;                   // arrive this long after each open

    // Used by the driver.
    CCallFaults& Faults() { return m_faults; }
    void Opened(std::uintptr_t handle, std::uint64_t nowMicros);
    void Closed() { m_handle = 0; }
    std::uintptr_t Handle() const { return m_handle; }
    std::uint32_t Unplugs() const { return m_chip->unplugs; }
    // Applies the faults that are due at the call's time (read only when there are any).
    void ApplyTimedFaults(CCallTime& now)
    {
        if (m_chip->plugAt || m_chip->unplugAt || m_chip->replugAt)
            ApplyPlugEventsAt(now.Now());
        if ((unplugAfterMs || muteAfterMs) && IsOpen())
            ApplyTimedFaultsAt(now.Now());
    }

private:
    void ApplyTimedFaultsAt(std::uint64_t nowMicros);
    void ApplyPlugEventsAt(std::uint64_t nowMicros);

    std::string m_description;
    std::string m_serial;
    std::string m_chipName;
    std::vector<std::uint8_t> m_eeprom;
    std::shared_ptr<Chip> m_chip;
    CChipPort m_port;
    CCallFaults m_faults;
    std::uintptr_t m_handle = 0;
    std::uint64_t m_openedAt = 0;
    std::uint32_t m_openUnplugs = 0;
    bool m_muted = false;
    bool m_mutedByTimer = false;
};

}  // namespace sim

#pragma once
// The port of the device the window has open, when it opens each interface as the port it is
// (--any-port): which port that is, how it is brought up and exchanged, and which of its pins
// may be outputs. Without the option the window drives the 16-pin MPSSE whatever the chip and
// none of this is used for the pins; the EEPROM is read here in both cases, once per Open.
#include "port/Eeprom.h"
#include "port/PortEngine.h"
#include "port/PortModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CFtDevice;
struct FtOpenName;

class COpenPort {
public:
    COpenPort();
    ~COpenPort();
    COpenPort(const COpenPort&) = delete;
    COpenPort& operator=(const COpenPort&) = delete;

    // anyPort: each interface as its own port; cbus: its CBUS bit-bang port instead of its
    // data pins (FT232R, FT-X, FT232H), which implies anyPort.
    void UseAnyPort(bool anyPort, bool cbus);
    bool AnyPort() const { return m_anyPort; }

    // At Open, before anything is sent: the port of the chosen interface. Returns why it cannot
    // be opened as asked (the CBUS port of a chip that has none), else empty.
    std::string Choose(const port::ChipInfo& chip);
    // What was chosen at the latest Open; the 16-pin MPSSE when nothing was.
    const port::PortModel& Port() const { return m_port; }
    bool Chosen() const { return m_chosen; }

    // Opens the device and sets the chosen port up with every pin an input; the MPSSE ports
    // then prove by the sync that they answer (false when they do not; the device stays open).
    // Reads the EEPROM afterwards, since the CBUS port may drive only the pins it sets up as
    // I/O. fast: the MPSSE with Send Immediate and the batched exchange.
    bool BringUp(CFtDevice& device, const FtOpenName& name, bool fast);
    // Drives the outputs the port has and returns the levels read, in the dialog's 16 bits;
    // bits the port lacks are neither driven nor read.
    std::uint16_t Exchange(CFtDevice& device, std::uint16_t direction, std::uint16_t driven);

    // The bits whose boxes the cycle uses: the port's, all sixteen without the option.
    std::uint16_t Present() const;
    // The bits that may be outputs: the CBUS pins the EEPROM sets up as I/O, else Present().
    std::uint16_t Drivable() const;

    // The EEPROM of the open device as the port's mode sees it, read on the first call after
    // an Open (control traffic, not the pin queue); a failure to read it is the report's, not
    // the device's. Null while no device is open.
    const port::EepromReport* Eeprom(CFtDevice& device);
    // What has been read since the Open, without reading; null when nothing.
    const port::EepromReport* EepromRead() const { return m_eeprom ? &*m_eeprom : nullptr; }

    // Close: the next Open chooses again.
    void Forget();

private:
    bool m_anyPort = false;
    bool m_cbus = false;
    bool m_chosen = false;
    bool m_fast = false;
    port::PortModel m_port;
    std::unique_ptr<port::CPortEngine> m_engine;  // the ports other than the MPSSE ones
    std::optional<port::EepromReport> m_eeprom;
};

// The EEPROM of an open device decoded for the port; what stops the read is said in the report.
port::EepromReport ReadPortEeprom(CFtDevice& device, const port::PortModel& port);

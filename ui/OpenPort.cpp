#include "OpenPort.h"

#include "driver/FtDevice.h"
#include "driver/FtException.h"
#include "driver/OpenName.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/FastPinExchange.h"
#include "mpsse/MpsseConstants.h"
#include "mpsse/PinExchange.h"
#include "mpsse/SyncMpsse.h"

#include <memory>

namespace {

std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

}  // namespace

COpenPort::COpenPort() : m_port(port::Mpsse16PortOf(port::ChipInfo{"unknown", 'A', ""})) {}

COpenPort::~COpenPort() = default;

void COpenPort::UseAnyPort(bool anyPort, bool cbus)
{
    m_anyPort = anyPort || cbus;
    m_cbus = cbus;
}

std::string COpenPort::Choose(const port::ChipInfo& chip)
{
    Forget();
    if (!m_anyPort) {
        // The window's own 16 pins; the chip only tells how its EEPROM reads.
        m_port = port::Mpsse16PortOf(chip);
        return {};
    }
    if (m_cbus && !port::HasCbusPort(chip))
        return port::PortOf(chip).Label() + " has no CBUS bit-bang port (FT232R, FT-X and FT232H have one).";
    m_port = m_cbus ? port::CbusPortOf(chip) : port::PortOf(chip);
    if (m_port.kind == port::PortKind::None)
        return m_port.Label() + " has no GPIO port.";
    m_chosen = true;
    return {};
}

bool COpenPort::BringUp(CFtDevice& device, const FtOpenName& name, bool fast)
{
    m_fast = fast;
    bool answered = true;
    if (port::IsMpsse(m_port.kind)) {
        // The window's own bring-up and sync, as for the 16 pins: only the bytes of the pins the
        // port lacks stay off the wire.
        BringUpMpsse(device, name);
        answered = (fast ? SyncMpsseFast(device, mpsse::kSyncTimeoutMs) : SyncMpsse(device, mpsse::kSyncTimeoutMs)) != 0;
    } else {
        m_engine = port::EngineFor(m_port);
        answered = m_engine->BringUp(device, name.Argument(), name.flags);
    }
    Eeprom(device);
    return answered;
}

std::uint16_t COpenPort::Exchange(CFtDevice& device, std::uint16_t direction, std::uint16_t driven)
{
    direction &= Drivable();
    driven &= m_port.mask;
    if (m_engine)
        return static_cast<std::uint16_t>(m_engine->Exchange(device, direction, driven) & m_port.mask);
    if (m_port.kind == port::PortKind::Mpsse8) {
        if (m_fast)
            return ExchangeLowPinsFast(device, Low(driven), Low(direction));
        // The exchange of the 16 pins without its high group: 0x80 dl Dl, then 0x81 and its answer.
        const std::uint8_t frame[3] = {mpsse::kSetLowByte, Low(driven), Low(direction)};
        device.Write(frame, sizeof frame);
        return ReadPins(device, 0);
    }
    const PinBytes pins = m_fast ? ExchangePinsFast(device, Low(driven), Low(direction), High(driven), High(direction))
                                 : ExchangePins(device, Low(driven), Low(direction), High(driven), High(direction));
    return static_cast<std::uint16_t>((pins.lowPins | (pins.highPins << 8)) & m_port.mask);
}

std::uint16_t COpenPort::Present() const { return m_chosen ? m_port.mask : 0xFFFF; }

std::uint16_t COpenPort::Drivable() const
{
    if (!m_chosen || m_port.kind != port::PortKind::Cbus4)
        return Present();
    // Only the EEPROM says which CBUS pins are I/O. Unread, none is taken for one: a box that
    // shows a pin driven must mean the chip drives it, as pinvane-cli also decides.
    if (!m_eeprom)
        return 0;
    return static_cast<std::uint16_t>(m_eeprom->cbusIo & m_port.mask);
}

const port::EepromReport* COpenPort::Eeprom(CFtDevice& device)
{
    if (!device.IsOpen())
        return nullptr;
    if (!m_eeprom)
        m_eeprom = ReadPortEeprom(device, m_port);
    return &*m_eeprom;
}

void COpenPort::Forget()
{
    m_chosen = false;
    m_engine.reset();
    m_eeprom.reset();
}

port::EepromReport ReadPortEeprom(CFtDevice& device, const port::PortModel& port)
{
    std::vector<std::uint8_t> image;
    try {
        const FT_STATUS status = device.ReadEeprom(image);
        if (status == FT_EEPROM_NOT_PRESENT)
            return port::AbsentEeprom("the chip has no EEPROM (FT_EEPROM_NOT_PRESENT)");
        if (status == FT_EEPROM_NOT_PROGRAMMED && image.empty()) {
            port::EepromReport report;
            report.state = port::EepromState::Blank;
            report.summary = "EEPROM not programmed (FT_EEPROM_NOT_PROGRAMMED): the chip runs on its defaults, "
                             "and no CBUS pin is I/O";
            return report;
        }
    } catch (CFtException* raised) {
        // The pins do not need the EEPROM: the failure is the report's, and the device stays open.
        const std::unique_ptr<CFtException> e(raised);
        return port::AbsentEeprom(e->GetErrorText());
    }
    return port::DecodeEeprom(port, std::move(image));
}

/*
 * Drives and reads a port's pins through one of three engines, which EngineFor picks by the port's
 * kind. BringUp must come before Exchange: it opens the device with the pins as inputs and, in the
 * two bit-mode engines, sets the remembered mask to what the chip was just sent. Exchange then
 * cuts the request down to what the port can drive and returns the pins read. The MPSSE engine
 * passes on directions and levels every time, while the other two send a mode request only when
 * their remembered mask changes.
 */
#include "PortEngine.h"

#include "driver/FtDevice.h"
#include "driver/PortAccess.h"
#include "mpsse/BringUpMpsse.h"
#include "mpsse/FastPinExchange.h"
#include "mpsse/MpsseConstants.h"
#include "mpsse/SyncMpsse.h"

namespace port {

namespace {

std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

class CMpsseEngine final : public CPortEngine {
public:
    CMpsseEngine(PortKind kind, std::uint16_t mask, bool fastSync) : m_kind(kind), m_mask(mask), m_fastSync(fastSync) {}

    bool BringUp(CFtDevice& device, const void* name, std::uint32_t openFlags) override
    {
        BringUpMpsse(device, name, openFlags);
        return (m_fastSync ? SyncMpsseFast(device, mpsse::kSyncTimeoutMs) : SyncMpsse(device, mpsse::kSyncTimeoutMs)) != 0;
    }

    std::uint16_t Exchange(CFtDevice& device, std::uint16_t direction, std::uint16_t driven) override
    {
        // Bits outside the mask become inputs before anything is sent. With the 12-pin mask 0x0FFF
        // a direction of 0xF30F goes out as 0x030F.
        direction &= m_mask;
        driven &= m_mask;
        if (m_kind == PortKind::Mpsse8)
            return ExchangeLowPinsFast(device, Low(driven), Low(direction));
        const PinBytes pins = ExchangePinsFast(device, Low(driven), Low(direction), High(driven), High(direction));
        // Masked again because the high byte holds eight pins: low 0x5A and high 0xF3 under 0x0FFF
        // give 0x035A.
        return static_cast<std::uint16_t>((pins.lowPins | (pins.highPins << 8)) & m_mask);
    }

private:
    PortKind m_kind;
    std::uint16_t m_mask;
    bool m_fastSync;
};

// Opens and sets up a port that is not an MPSSE, ending in the given bit mode with all pins inputs.
void BringUpBitMode(CFtDevice& device, const void* name, std::uint32_t openFlags, std::uint8_t mask, std::uint8_t mode)
{
    device.OpenEx(name, openFlags);
    device.ResetDevice();
    device.SetLatencyTimer(mpsse::kLatencyMs);
    device.SetBitMode(0, FT_BITMODE_RESET);
    device.SetBitMode(mask, mode);
    // Purged after the mode changes, so that bytes queued until then do not reach the first
    // exchange.
    device.Purge(mpsse::kPurgeBoth);
    device.SetTimeouts(mpsse::kReadTimeoutMs, mpsse::kWriteTimeoutMs);
}

class CBitBangEngine final : public CPortEngine {
public:
    explicit CBitBangEngine(std::uint8_t mask) : m_mask(mask) {}

    bool BringUp(CFtDevice& device, const void* name, std::uint32_t openFlags) override
    {
        BringUpBitMode(device, name, openFlags, 0, FT_BITMODE_ASYNC_BITBANG);
        // Matches the zero mask just sent, so the first Exchange with outputs sends its directions
        // even after a second BringUp.
        m_direction = 0;
        return true;
    }

    std::uint16_t Exchange(CFtDevice& device, std::uint16_t direction, std::uint16_t driven) override
    {
        const auto wanted = static_cast<std::uint8_t>(Low(direction) & m_mask);
        if (wanted != m_direction) {
            device.SetBitMode(wanted, FT_BITMODE_ASYNC_BITBANG);
            m_direction = wanted;
        }
        // Written after the directions: no source says the mode request keeps the levels.
        const auto level = static_cast<std::uint8_t>(Low(driven) & m_mask);
        device.Write(&level, 1);
        return static_cast<std::uint16_t>(device.GetBitMode() & m_mask);
    }

private:
    std::uint8_t m_mask;
    std::uint8_t m_direction = 0;
};

class CCbusEngine final : public CPortEngine {
public:
    explicit CCbusEngine(std::uint8_t drivable) : m_drivable(drivable) {}

    bool BringUp(CFtDevice& device, const void* name, std::uint32_t openFlags) override
    {
        BringUpBitMode(device, name, openFlags, CbusMask(0, 0), FT_BITMODE_CBUS_BITBANG);
        m_sent = CbusMask(0, 0);
        return true;
    }

    std::uint16_t Exchange(CFtDevice& device, std::uint16_t direction, std::uint16_t driven) override
    {
        // Only the directions are limited to the drivable pins. With m_drivable 0x0C, direction
        // 0x0F and levels 0x05 the mask is 0xC5, and a change of levels alone makes a new mask
        // too.
        const std::uint8_t mask = CbusMask(static_cast<std::uint8_t>(Low(direction) & m_drivable), Low(driven));
        if (mask != m_sent) {
            device.SetBitMode(mask, FT_BITMODE_CBUS_BITBANG);  // one control request per change
            m_sent = mask;
        }
        return static_cast<std::uint16_t>(device.GetBitMode() & 0x0F);
    }

private:
    std::uint8_t m_drivable;
    std::uint8_t m_sent = 0;
};

}  // namespace

// Callers must test for null. Of the choices, fastSync matters only to the MPSSE engine and
// drivable only to the CBUS one.
std::unique_ptr<CPortEngine> EngineFor(const PortModel& port, const EngineChoices& choices)
{
    switch (port.kind) {
    case PortKind::Mpsse16:
    case PortKind::Mpsse12:
    case PortKind::Mpsse8:
        return std::make_unique<CMpsseEngine>(port.kind, port.mask, choices.fastSync);
    case PortKind::BitBang8:
    case PortKind::BitBang4:
        return std::make_unique<CBitBangEngine>(static_cast<std::uint8_t>(port.mask & 0xFF));
    case PortKind::Cbus4:
        return std::make_unique<CCbusEngine>(static_cast<std::uint8_t>(choices.drivable & port.mask & 0x0F));
    case PortKind::None:
        break;
    }
    return nullptr;
}

}  // namespace port

#include "Session.h"

#include "mpsse/BringUpMpsse.h"
#include "mpsse/FastPinExchange.h"
#include "mpsse/MpsseConstants.h"
#include "mpsse/SyncMpsse.h"

namespace cli {

CPinChannel::CPinChannel(const ListedDevice& device, bool openBySerial)
{
    if (openBySerial)
        BringUpMpsse(m_device, device.serial.c_str(), FT_OPEN_BY_SERIAL_NUMBER);
    else
        BringUpMpsse(m_device, device.description.c_str());
    // With Send Immediate after each sync byte: each answer takes one round trip, not a latency period.
    if (SyncMpsseFast(m_device, mpsse::kSyncTimeoutMs) == 0)
        throw CliExit{kExitSyncFault, "MPSSE sync fault."};
}

std::uint16_t CPinChannel::Exchange()
{
    const PinBytes pins =
        ExchangePinsFast(m_device, static_cast<std::uint8_t>(driven & 0xFF), static_cast<std::uint8_t>(direction & 0xFF),
                         static_cast<std::uint8_t>(driven >> 8), static_cast<std::uint8_t>(direction >> 8));
    return static_cast<std::uint16_t>(pins.lowPins | (pins.highPins << 8));
}

const ListedDevice& CSession::Device()
{
    if (m_chosen)
        return *m_chosen;
    m_devices = ListAll();
    const DeviceChoice choice = ChooseDevice(m_devices, options.Text("device"));
    if (choice.device == nullptr)
        throw CliExit{choice.status, choice.error};
    m_chosen = *choice.device;
    return *m_chosen;
}

CPinChannel CSession::Open()
{
    const ListedDevice& device = Device();
    // The window opens by description; a description that another device shares needs the serial.
    int sharing = 0;
    for (const ListedDevice& d : m_devices)
        sharing += d.description == device.description ? 1 : 0;
    return CPinChannel(device, sharing > 1);
}

std::vector<int> CSession::PinsOf(const std::vector<std::string>& names)
{
    std::vector<int> pins;
    if (names.empty()) {
        for (int pin = 0; pin < kPinCount; ++pin)
            pins.push_back(pin);
        return pins;
    }
    const ChipInfo& chip = Device().chip;
    for (const std::string& name : names) {
        const auto pin = ParsePin(name, chip);
        if (!pin)
            throw CliExit{kExitUsage, "unknown pin '" + PrintableText(name) + "' (L0-L7, H0-H7, " + ChipPinName(0, chip) +
                                          "-7, " + ChipPinName(8, chip) + "-7)"};
        pins.push_back(*pin);
    }
    return pins;
}

std::optional<PinValue> ParsePinValue(const std::string& text)
{
    for (const char* word : {"1", "high", "on", "active", "true"})
        if (text == word)
            return PinValue::High;
    for (const char* word : {"0", "low", "off", "inactive", "false"})
        if (text == word)
            return PinValue::Low;
    if (text == "in")
        return PinValue::Input;
    return std::nullopt;
}

std::pair<int, PinValue> ParseAssignment(const std::string& text, const ChipInfo& chip)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw CliExit{kExitUsage, "'" + PrintableText(text) + "' is not PIN=VALUE"};
    const auto pin = ParsePin(text.substr(0, equals), chip);
    if (!pin)
        throw CliExit{kExitUsage, "unknown pin '" + PrintableText(text.substr(0, equals)) + "'"};
    const auto value = ParsePinValue(text.substr(equals + 1));
    if (!value)
        throw CliExit{kExitUsage, "invalid value '" + PrintableText(text.substr(equals + 1)) +
                                      "' (1/0, high/low, on/off, active/inactive, in)"};
    return {*pin, *value};
}

}  // namespace cli

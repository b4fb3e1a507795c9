#include "PinExchange.h"

#include "MpsseConstants.h"
#include "driver/Clock.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"

#include <cstdio>

std::uint8_t ReadPins(CFtDevice& device, std::int32_t high)
{
    const std::uint8_t opcode = high != 0 ? mpsse::kReadHighByte : mpsse::kReadLowByte;
    device.Write(&opcode, 1);

    // The limit counts from the first empty look: an answer already there costs no clock read.
    if (device.GetQueueStatus() != 0)
        return device.ReadByte();
    const std::uint32_t start = GetTickMs();
    do {
        if (static_cast<std::uint32_t>(GetTickMs() - start) > mpsse::kPinAnswerLimitMs) {
            // No driver call failed: the queue stayed empty. The text names the call that kept
            // finding nothing and what it waited for.
            char what[80];
            std::snprintf(what, sizeof what, "FT_GetQueueStatus (no answer to 0x%02X within %u ms)", opcode,
                          static_cast<unsigned>(mpsse::kPinAnswerLimitMs));
            CheckStatus(FT_OTHER_ERROR, what, true);
        }
        SleepMs(1);
    } while (device.GetQueueStatus() == 0);
    return device.ReadByte();
}

PinBytes ExchangePins(CFtDevice& device, std::uint8_t lowData, std::uint8_t lowDir, std::uint8_t highData, std::uint8_t highDir)
{
    const std::uint8_t lowFrame[3] = {mpsse::kSetLowByte, lowData, lowDir};
    device.Write(lowFrame, 3);
    const std::uint8_t highFrame[3] = {mpsse::kSetHighByte, highData, highDir};
    device.Write(highFrame, 3);

    PinBytes pins{};
    pins.lowPins = ReadPins(device, 0);
    pins.highPins = ReadPins(device, 1);
    return pins;
}

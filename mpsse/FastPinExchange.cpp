#include "FastPinExchange.h"

#include "MpsseConstants.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"

#include <cstdio>

PinBytes ExchangePinsFast(CFtDevice& device, std::uint8_t lowData, std::uint8_t lowDir, std::uint8_t highData,
                          std::uint8_t highDir)
{
    const std::uint8_t frame[9] = {
        mpsse::kSetLowByte,   lowData, lowDir, mpsse::kSetHighByte, highData, highDir, mpsse::kReadLowByte, mpsse::kReadHighByte,
        mpsse::kSendImmediate};
    device.Write(frame, sizeof frame);

    std::uint8_t answer[2] = {};
    const std::uint32_t got = device.Read(answer, sizeof answer);
    if (got != sizeof answer) {
        // The read ended at its time-out without a failing status: say what was missing.
        char what[96];
        std::snprintf(what, sizeof what, "FT_Read (%u of 2 answer bytes to 0x81 0x83 within %u ms)", static_cast<unsigned>(got),
                      static_cast<unsigned>(mpsse::kReadTimeoutMs));
        CheckStatus(FT_OTHER_ERROR, what, true);
    }
    return PinBytes{answer[0], answer[1]};
}

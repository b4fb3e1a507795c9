/*
 * Sets pin levels and directions and reads the pins back with one write and one read. Each
 * exchange packs set commands, read commands and a closing send-immediate into one frame.
 * ReadAnswer then collects the reply and raises an error on a short count, so a caller gets the
 * full answer or an exception.
 */
#include "FastPinExchange.h"

#include "MpsseConstants.h"
#include "driver/FtDevice.h"
#include "driver/FtException.h"

#include <cstdio>

namespace {

void ReadAnswer(CFtDevice& device, std::uint8_t* answer, std::uint32_t length, const char* asked)
{
    const std::uint32_t got = device.Read(answer, length);
    if (got != length) {
        // The read ended at its time-out without a failing status: say what was missing.
        char what[96];
        std::snprintf(what, sizeof what, "FT_Read (%u of %u answer bytes to %s within %u ms)", static_cast<unsigned>(got),
                      static_cast<unsigned>(length), asked, static_cast<unsigned>(mpsse::kReadTimeoutMs));
        CheckStatus(FT_OTHER_ERROR, what, true);
    }
}

}  // namespace

std::uint8_t ExchangeLowPinsFast(CFtDevice& device, std::uint8_t lowData, std::uint8_t lowDir)
{
    const std::uint8_t frame[5] = {mpsse::kSetLowByte, lowData, lowDir, mpsse::kReadLowByte, mpsse::kSendImmediate};
    device.Write(frame, sizeof frame);
    std::uint8_t answer = 0;
    ReadAnswer(device, &answer, 1, "0x81");
    return answer;
}

PinBytes ExchangePinsFast(CFtDevice& device, std::uint8_t lowData, std::uint8_t lowDir, std::uint8_t highData,
                          std::uint8_t highDir)
{
    // The order matters: both groups are set before either is read, and the low read comes first,
    // so answer[0] is the low group.
    const std::uint8_t frame[9] = {
        mpsse::kSetLowByte,   lowData, lowDir, mpsse::kSetHighByte, highData, highDir, mpsse::kReadLowByte, mpsse::kReadHighByte,
        mpsse::kSendImmediate};
    device.Write(frame, sizeof frame);

    std::uint8_t answer[2] = {};
    ReadAnswer(device, answer, sizeof answer, "0x81 0x83");
    return PinBytes{answer[0], answer[1]};
}

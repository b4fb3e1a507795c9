/*
 * Brings the command engine into step by sending two invalid opcodes in turn and checking that
 * each is reported back. Both entry points run the same loop, a three-state machine: send a
 * command, wait for the bad-command marker, then compare the next byte with the command sent. The
 * time limit covers the whole exchange, not each command.
 */
#include "SyncMpsse.h"

#include "MpsseConstants.h"
#include "driver/Clock.h"
#include "driver/FtDevice.h"

namespace {

enum class SyncState { Send, AwaitMarker, AwaitEcho };

std::int32_t Sync(CFtDevice& device, std::uint32_t timeoutMs, bool sendImmediate)
{
    SyncState state = SyncState::Send;
    int confirmed = 0;
    bool done = false;
    const std::uint32_t start = GetTickMs();

    // Unsigned subtraction: a wrap of the tick during the call does no harm.
    if (static_cast<std::uint32_t>(GetTickMs() - start) > timeoutMs)
        return 0;

    for (;;) {
        // A busy poll, one byte at most per pass, so each answer byte is taken as soon as it is queued.
        bool haveByte = false;
        std::uint8_t byte = 0;
        if (static_cast<std::int32_t>(device.GetQueueStatus()) > 0) {
            byte = device.ReadByte();
            haveByte = true;
        }

        switch (state) {
        case SyncState::Send:
            // confirmed is also the index of the next command, so it must be tested here before it
            // is used.
            if (confirmed >= 2) {
                done = true;
            } else {
                if (sendImmediate) {
                    const std::uint8_t frame[2] = {mpsse::kSyncCommands[confirmed], mpsse::kSendImmediate};
                    device.Write(frame, sizeof frame);
                } else {
                    device.WriteByte(mpsse::kSyncCommands[confirmed]);
                }
                state = SyncState::AwaitMarker;
            }
            break;
        case SyncState::AwaitMarker:
            // Other bytes are dropped, so leftovers queued before the marker do no harm.
            if (haveByte && byte == mpsse::kBadCommand)
                state = SyncState::AwaitEcho;
            break;
        case SyncState::AwaitEcho:
            if (haveByte) {
                // A wrong echo leaves confirmed as it was, and Send repeats the same command.
                if (byte == mpsse::kSyncCommands[confirmed])
                    ++confirmed;
                state = SyncState::Send;
            }
            break;
        }

        if (done)
            return 1;
        if (static_cast<std::uint32_t>(GetTickMs() - start) > timeoutMs)
            return 0;
    }
}

}  // namespace

std::int32_t SyncMpsse(CFtDevice& device, std::uint32_t timeoutMs) { return Sync(device, timeoutMs, false); }

std::int32_t SyncMpsseFast(CFtDevice& device, std::uint32_t timeoutMs) { return Sync(device, timeoutMs, true); }

// The simulated chip's byte stream: writes, reads, clock steps, bit-mode and latency changes,
// purges and restarts in any order, on a clock of its own.
#include "FuzzCheck.h"

#include "driver/VirtualClock.h"
#include "sim/ChipPort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    CVirtualClock clock;
    sim::CChipPort port((data[0] & 1) == 0, &clock);
    port.Restart();
    std::size_t at = 1;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    std::vector<std::uint8_t> out;
    while (at < size) {
        const std::uint8_t op = next();
        const std::uint8_t arg = next();
        switch (op % 9) {
        case 0: {  // write the next arg bytes of the input
            const std::size_t length = std::min<std::size_t>(arg, size - at);
            port.Write(data + at, length);
            at += length;
            break;
        }
        case 1: {  // read up to arg * 8 bytes
            const std::size_t ready = port.Ready();
            out.resize(std::size_t{arg} * 8);
            const std::size_t taken = port.Take(out.data(), out.size());
            FUZZ_CHECK(taken <= out.size());
            FUZZ_CHECK(taken == std::min(ready, out.size()));
            break;
        }
        case 2:
            clock.Advance(std::uint64_t{arg} * 250);
            break;
        case 3: {  // to the next arrival, if any
            if (const auto when = port.NextArrival()) {
                if (*when > clock.NowMicros())
                    clock.Advance(std::min<std::uint64_t>(*when - clock.NowMicros(), 1'000'000));
            }
            break;
        }
        case 4:
            port.SetBitMode(arg);
            break;
        case 5:
            port.SetLatency(arg);
            break;
        case 6:
            if (arg & 1)
                port.PurgeReceive();
            if (arg & 2)
                port.PurgeTransmit();
            break;
        case 7:
            port.SetMute((arg & 1) != 0);
            break;
        default:
            if (arg == 0)
                port.Restart();
            break;
        }
        FUZZ_CHECK(port.InMpsse() ? port.HasMpsse() : true);
    }
    return 0;
}

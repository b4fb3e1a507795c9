// The libftdi backend's receive path: IN transfers of any length and content, cut into packets
// of any size, their two status bytes dropped, read back in pieces of any size. Checked against
// a plain model of the same.
#include "FuzzCheck.h"

#include "driver/libftdi/ReceiveQueue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // 0 to 1023: the sizes a broken descriptor could give, 64 and 512 among them.
    const std::size_t packetSize = (std::size_t{data[0]} << 8 | data[1]) % 1024;
    std::size_t at = 2;
    CReceiveQueue queue;
    std::deque<std::uint8_t> model;
    const std::size_t modelPacket = packetSize <= 2 ? 64 : packetSize;
    std::vector<std::uint8_t> out;
    while (at < size) {
        const std::uint8_t op = data[at++];
        const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(op & 0x7F) * 9, size - at);
        if (op & 0x80) {  // take
            out.assign(length + 1, 0xEE);
            const std::uint32_t taken = queue.Take(out.data(), static_cast<std::uint32_t>(length));
            FUZZ_CHECK(taken == std::min(length, model.size()));
            for (std::uint32_t i = 0; i < taken; ++i) {
                FUZZ_CHECK(out[i] == model.front());
                model.pop_front();
            }
            FUZZ_CHECK(out[length] == 0xEE);
        } else {  // one transfer of the next `length` bytes
            queue.AppendPackets(data + at, length, packetSize);
            for (std::size_t p = 0; p < length; p += modelPacket)
                for (std::size_t i = p + 2; i < std::min(p + modelPacket, length); ++i)
                    model.push_back(data[at + i]);
            at += length;
        }
        FUZZ_CHECK(queue.Size() == model.size());
    }
    queue.Clear();
    FUZZ_CHECK(queue.Size() == 0);
    return 0;
}

/*
 * Strips the status bytes from finished IN transfers and hands the remaining data out in the order
 * it came.
 */
#include "ReceiveQueue.h"

#include <algorithm>

namespace {
constexpr std::size_t kStatusBytes = 2;
}  // namespace

void CReceiveQueue::AppendPackets(const std::uint8_t* data, std::size_t length, std::size_t packetSize)
{
    if (packetSize <= kStatusBytes)
        packetSize = 64;  // a bogus wMaxPacketSize; full-speed chips use 64
    for (std::size_t at = 0; at < length; at += packetSize) {
        // With packets of 64, a transfer of 130 bytes splits into 64, 64 and 2, giving 62, 62 and
        // 0 data bytes.
        const std::size_t packet = std::min(packetSize, length - at);
        if (packet > kStatusBytes)
            m_bytes.insert(m_bytes.end(), data + at + kStatusBytes, data + at + packet);
    }
}

std::uint32_t CReceiveQueue::Take(std::uint8_t* out, std::uint32_t max)
{
    const std::uint32_t count = std::min<std::uint32_t>(max, Size());
    std::copy_n(m_bytes.begin(), count, out);
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + count);
    return count;
}

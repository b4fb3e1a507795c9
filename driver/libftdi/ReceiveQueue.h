#pragma once
// The backend's own receive queue: the data bytes of the IN packets the chip has sent, with the
// two modem-status bytes that begin every packet taken off. The queue status is its size, so
// it answers without touching the USB; reads take from its front.
#include <cstddef>
#include <cstdint>
#include <deque>

class CReceiveQueue {
public:
    // One completed IN transfer: packets of packetSize bytes (the last one may be shorter),
    // each starting with two status bytes. A packet of status bytes alone carries no data.
    void AppendPackets(const std::uint8_t* data, std::size_t length, std::size_t packetSize);

    // Moves up to max bytes from the front into out; returns how many.
    std::uint32_t Take(std::uint8_t* out, std::uint32_t max);

    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    void Clear() { m_bytes.clear(); }

private:
    std::deque<std::uint8_t> m_bytes;
};

#pragma once
// The settings of the bring-up and the opcodes this program sends to the MPSSE.
#include <cstdint>

namespace mpsse {

constexpr std::uint8_t kLatencyMs = 16;
constexpr std::uint32_t kPurgeBoth = 3;
constexpr std::uint32_t kReadTimeoutMs = 200;
constexpr std::uint32_t kWriteTimeoutMs = 200;
constexpr std::uint32_t kSyncTimeoutMs = 2000;

constexpr std::uint8_t kSyncCommands[2] = {0xAA, 0xAB};  // not valid opcodes, so the engine echoes them
constexpr std::uint8_t kBadCommand = 0xFA;               // first byte of the answer to an invalid opcode

constexpr std::uint8_t kSetLowByte = 0x80;   // 0x80, data, direction
constexpr std::uint8_t kReadLowByte = 0x81;  // answers one pin byte
constexpr std::uint8_t kSetHighByte = 0x82;
constexpr std::uint8_t kReadHighByte = 0x83;
constexpr std::uint8_t kSendImmediate = 0x87;

// How long a pin read waits for its answer. A live device answers within one latency period
// (16 ms); a second of silence means it has stopped answering.
constexpr std::uint32_t kPinAnswerLimitMs = 1000;

}  // namespace mpsse

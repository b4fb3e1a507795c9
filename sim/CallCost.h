#pragma once
// The clock time each simulated driver call takes (Clock().Spend), so that a busy poll moves a
// virtual clock on as it does real time against hardware.
#include <cstdint>

namespace sim {

// A call that goes to the chip: a control request or a bulk write, about one high-speed
// microframe.
constexpr std::uint64_t kUsbCallMicros = 125;
// A call the driver answers from its own memory: queue status, reading bytes already received,
// time-outs, the device list.
constexpr std::uint64_t kHostCallMicros = 25;
// FT_Read sleeps at most this long between looks at its receive queue.
constexpr std::uint64_t kReadStepMicros = 1000;
// FT_Read's time-out until FT_SetTimeouts sets one (the vendor header's default).
constexpr std::uint32_t kDefaultReadTimeoutMs = 300;

}  // namespace sim

#pragma once
// How long the simulated MPSSE takes over its commands, and how much its FIFOs hold, for a chip
// whose engine runs in clock time rather than at once. Times are in ticks of the 60 MHz master
// clock of the H chips, so that the clock-only commands come out exact.
//
// Where FTDI states no figure (how long a GPIO read command takes), the model takes 0.5 us per
// command, the one figure published for the MPSSE's GPIO commands; the capture engine assumes
// the same, and README says how to check it on a board.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sim {

struct MpsseTiming {
    static constexpr std::uint64_t kMasterHz = 60'000'000;

    std::uint32_t commandTicks = 30;          // one command's decoding and execution: 0.5 us
    std::size_t commandFifoBytes = 1024;      // the chip's: written bytes not yet executed
    std::size_t answerFifoBytes = 1024;       // the chip's: answers not yet sent to the host
    std::size_t hostBufferBytes = 64 * 1024;  // the driver's receive buffer on the host

    // The FIFO sizes of the named chip ("FT232H", "FT2232H", ...).
    static MpsseTiming ForChip(std::string_view chipName);
};

// An interval in which the engine did not run: its answer FIFO was full (the host read too
// late), or its command FIFO ran dry and more commands came later (between two exchanges that
// is the normal pause; in a stream of reads it is a stall too).
struct EngineStall {
    std::uint64_t startTicks;
    std::uint64_t ticks;
    std::uint64_t readsBefore;  // pin read commands (0x81, 0x83) executed before it
    bool dry;                   // the command FIFO ran dry (else the answer FIFO was full)
};

}  // namespace sim

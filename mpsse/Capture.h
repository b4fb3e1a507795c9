#pragma once
// Capture at the chip's pace: the MPSSE samples all sixteen pins itself, from batches of read
// commands written ahead of it, each sample spaced by clock-only commands for the period asked.
//
// One sample is 0x81 0x83, then 0x8F lo hi and/or 0x8E n when a period longer than the two reads
// is asked for (TCK from the 60 MHz clock, divisor set by 0x8A 0x86 lo hi); a batch of samples
// ends with 0x87, whose time the batch's last sample gives up from its delay where it has one.
// Sample times come from this schedule (index x period, and for reads without delays one
// command's time for each batch's 0x87), not from the host's clock; GPIOH is read one command (0.5 us) after
// GPIOL. Capture sends no command that drives a pin: the directions and levels stay as they are,
// except that a clock-only command toggles GPIOL0 (TCK) when it is an output, so a period that
// needs them is refused then.
//
// The host cannot see a stall in the data (the engine waited on a full answer FIFO, or on an
// empty command FIFO): it looks for one in the time the answers come. A read that had to wait
// for its batch gives the batch's arrival; arrivals later than the schedule by more than the
// bound (see CaptureBound) are a stall of that length, reported to the sink as a gap at the
// place the engine must have stood still.
#include "driver/FtTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFtDevice;

namespace mpsse {

// The 60 MHz master clock of the H chips, in whose ticks the schedule is counted exactly.
constexpr std::uint64_t kMasterHz = 60'000'000;
// What one command (0x81, 0x83, 0x8E, 0x8F) takes besides its clocks. No datasheet states it;
// this is the one published figure (0.5 us). README says how to check it on a board.
constexpr std::uint64_t kCommandTicks = 30;

struct CapturePlan {
    std::uint64_t periodTicks = 0;                 // one sample, in ticks of the master clock
    std::uint16_t divisor = 0;                     // 0x86's, after 0x8A (60 MHz base): TCK = 30 MHz / (1 + divisor)
    std::uint64_t delayClocks = 0;                 // TCK periods of clock-only commands in each sample
    std::vector<std::uint8_t> sampleCommands;      // 0x81 0x83 [0x8F lo hi] [0x8E n]
    std::vector<std::uint8_t> lastSampleCommands;  // a batch's last: shorter by the 0x87's time where it can be
    std::uint32_t batchSamples = 0;
    std::uint64_t batchExtraTicks = kCommandTicks;  // what a batch takes beyond its samples' periods

    // A batch: its samples and its Send Immediate.
    std::uint64_t BatchTicks() const { return batchSamples * periodTicks + batchExtraTicks; }
    // Sample i's time on the chip's schedule, in ticks from the first.
    std::uint64_t SampleTicks(std::uint64_t i) const { return i / batchSamples * BatchTicks() + i % batchSamples * periodTicks; }
    // The rate over whole batches, for formats with one fixed rate.
    double RateHz() const { return static_cast<double>(kMasterHz) * batchSamples / static_cast<double>(BatchTicks()); }
    // The setup written before the first batch: 0x8A 0x97 0x8D 0x86 lo hi (only with delays).
    std::vector<std::uint8_t> Setup() const;
};

// The plan nearest to `periodPicos` (0: as fast as the reads go). Empty with `error` set when
// the period is shorter than the two reads take, or when it needs clock-only commands and
// GPIOL0 is an output (bit 0 of `outputs`). Batches are sized so that the batches written
// ahead fit the chip's command FIFO (FT232H 1 KiB, FT2232H 4 KiB): a write then never waits
// on the engine, and the answers' arrival times tell the engine's progress.
std::optional<CapturePlan> PlanCapture(std::uint64_t periodPicos, std::uint16_t outputs, std::string& error,
                                       std::size_t commandFifoBytes = 1024);

// Where the samples go, in order. Bit i of a sample: GPIOL i (i < 8), GPIOH i - 8.
class ICaptureSink {
public:
    virtual ~ICaptureSink() = default;
    virtual void Samples(const std::uint16_t* samples, std::size_t count) = 0;
    // Before the next sample the engine stood still this many ticks of the master clock.
    virtual void Gap(std::uint64_t ticks) = 0;
};

struct CaptureLimits {
    std::uint64_t samples = 0;   // stop after this many (0: until `stop` says so)
    std::function<bool()> stop;  // asked between batches
    // After each batch: samples so far, gaps so far (for a progress line).
    std::function<void(std::uint64_t samples, std::uint64_t gaps)> progress;
    // Answer bytes the chip holds in its answer FIFO (FT232H 1 KiB, FT2232H 4 KiB).
    std::size_t answerFifoBytes = 1024;
};

struct CaptureResult {
    std::uint64_t samples = 0;
    std::uint64_t gaps = 0;
    std::uint64_t gapTicks = 0;
    std::uint64_t hostMicros = 0;   // from the first write to the last sample on the host's clock
    std::uint64_t boundMicros = 0;  // the stall bound at the end
};

// The stall bound: arrivals later than the schedule by more than this are a stall. Two USB
// high-speed microframes (the answer and the next poll), and eight times the arrival jitter
// seen so far, whichever is larger.
constexpr std::uint64_t kStallFloorMicros = 250;

// Runs the capture on an open, synchronised device. Raises CFtException from the channel, and
// FT_OTHER_ERROR when a batch does not come within the read time-out.
CaptureResult RunCapture(CFtDevice& device, const CapturePlan& plan, ICaptureSink& sink, const CaptureLimits& limits);

}  // namespace mpsse

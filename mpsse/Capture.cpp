#include "Capture.h"

#include "MpsseConstants.h"
#include "driver/Clock.h"
#include "driver/FtDevice.h"
#include "driver/FtDriver.h"
#include "driver/FtException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

namespace mpsse {

namespace {

constexpr std::uint64_t kReadTicks = 2 * kCommandTicks;            // 0x81 0x83
constexpr std::uint64_t kMaxLongClocks = 8u * 65536u;              // 0x8F 0xFF 0xFF
constexpr std::uint64_t kBatchTargetTicks = 2 * kMasterHz / 1000;  // at most about 2 ms of samples a batch
constexpr std::uint32_t kWriteAhead = 2;                           // batches written and not yet read
constexpr double kDriftPerMicro = 100e-6;                          // crystals: 50 ppm each side
constexpr std::size_t kHoldbackSamples = std::size_t{1} << 20;

// One sample's commands: the two reads and the clock-only commands that make it last `ticks`.
struct Sample {
    std::uint64_t ticks;
    std::uint64_t longClocks;   // 0x8F's, a multiple of 8 (0: none)
    std::uint64_t shortClocks;  // 0x8E's, 1 to 8 (0: none)

    std::uint64_t Clocks() const { return longClocks + shortClocks; }
    std::vector<std::uint8_t> Commands() const
    {
        std::vector<std::uint8_t> out = {kReadLowByte, kReadHighByte};
        if (longClocks != 0) {
            const std::uint64_t n = longClocks / 8 - 1;
            out.insert(out.end(), {0x8F, static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)});
        }
        if (shortClocks != 0)
            out.insert(out.end(), {0x8E, static_cast<std::uint8_t>(shortClocks - 1)});
        return out;
    }
};

// The sample nearest to `want` ticks with TCK periods of `tck` ticks.
Sample NearestSample(double want, std::uint64_t tck)
{
    const auto nearest = [](double ticks, std::uint64_t step) {
        return static_cast<std::uint64_t>(std::max(0.0, std::round(ticks / static_cast<double>(step))));
    };
    std::vector<Sample> candidates = {{kReadTicks, 0, 0}};
    // 0x8E alone: 1 to 8 clocks; 0x8F alone: a multiple of 8.
    const std::uint64_t shortOnly = std::clamp<std::uint64_t>(nearest(want - kReadTicks - kCommandTicks, tck), 1, 8);
    candidates.push_back({kReadTicks + kCommandTicks + shortOnly * tck, 0, shortOnly});
    const std::uint64_t longOnly =
        std::clamp<std::uint64_t>(nearest(want - kReadTicks - kCommandTicks, 8 * tck), 1, kMaxLongClocks / 8) * 8;
    candidates.push_back({kReadTicks + kCommandTicks + longOnly * tck, longOnly, 0});
    // Both: 8 (n + 1) + m clocks, m from 1 to 8.
    const std::uint64_t total = nearest(want - kReadTicks - 2 * kCommandTicks, tck);
    if (total >= 16) {
        const std::uint64_t m = total % 8 == 0 ? 8 : total % 8, longClocks = total - m;
        if (longClocks <= kMaxLongClocks)
            candidates.push_back({kReadTicks + 2 * kCommandTicks + total * tck, longClocks, m});
    }
    return *std::min_element(candidates.begin(), candidates.end(), [&](const Sample& a, const Sample& b) {
        return std::abs(static_cast<double>(a.ticks) - want) < std::abs(static_cast<double>(b.ticks) - want);
    });
}

}  // namespace

std::vector<std::uint8_t> CapturePlan::Setup() const
{
    if (delayClocks == 0)
        return {};
    // 60 MHz base, no adaptive or three-phase clocking, then the divisor.
    return {0x8A, 0x97, 0x8D, 0x86, static_cast<std::uint8_t>(divisor & 0xFF), static_cast<std::uint8_t>(divisor >> 8)};
}

std::optional<CapturePlan> PlanCapture(std::uint64_t periodPicos, std::uint16_t outputs, std::string& error,
                                       std::size_t commandFifoBytes)
{
    const double want = periodPicos == 0 ? static_cast<double>(kReadTicks) : static_cast<double>(periodPicos) * 3.0 / 50'000.0;
    if (want < static_cast<double>(kReadTicks) - 0.5) {
        char text[160];
        std::snprintf(text, sizeof text, "the shortest sample period is %g us (two pin reads of %g us), so at most %g samples/s",
                      static_cast<double>(kReadTicks) * 1e6 / kMasterHz, static_cast<double>(kCommandTicks) * 1e6 / kMasterHz,
                      static_cast<double>(kMasterHz) / kReadTicks);
        error = text;
        return std::nullopt;
    }
    // TCK = 30 MHz / (1 + divisor): the smallest divisor whose longest delay still fits.
    const double delayTicks = std::max(0.0, want - static_cast<double>(kReadTicks + 2 * kCommandTicks));
    const double divisorWanted = std::ceil(delayTicks / (2.0 * static_cast<double>(kMaxLongClocks + 8))) - 1.0;
    const auto divisor = static_cast<std::uint16_t>(std::clamp(divisorWanted, 0.0, 65535.0));
    const std::uint64_t tck = 2u * (1u + std::uint64_t{divisor});
    const Sample sample = NearestSample(want, tck);

    CapturePlan plan;
    plan.periodTicks = sample.ticks;
    plan.delayClocks = sample.Clocks();
    plan.divisor = plan.delayClocks != 0 ? divisor : 0;
    if (plan.delayClocks != 0 && (outputs & 1u) != 0) {
        error = "a sample period longer than the reads needs clock-only commands, which toggle GPIOL0 (TCK) "
                "while it is an output: make it an input, or capture as fast as the reads go";
        return std::nullopt;
    }
    plan.sampleCommands = sample.Commands();
    // The batch's last sample gives the Send Immediate its time, where its delay allows, so that
    // the samples stay one period apart across batches.
    plan.lastSampleCommands = plan.sampleCommands;
    plan.batchExtraTicks = kCommandTicks;
    if (plan.delayClocks != 0) {
        const Sample last = NearestSample(static_cast<double>(plan.periodTicks - kCommandTicks), tck);
        if (last.Clocks() != 0 && last.ticks + kCommandTicks <= plan.periodTicks + tck) {
            plan.lastSampleCommands = last.Commands();
            plan.batchExtraTicks = last.ticks + kCommandTicks - plan.periodTicks;
        }
    }
    const std::uint64_t fitting =
        (commandFifoBytes / kWriteAhead - 1 - plan.lastSampleCommands.size()) / plan.sampleCommands.size() + 1;
    plan.batchSamples = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
        (kBatchTargetTicks + plan.periodTicks - 1) / plan.periodTicks, 1, std::max<std::uint64_t>(fitting, 1)));
    return plan;
}

namespace {

// Puts the driver's time-outs back however the capture ends; a failure to do so is the next
// call's to report.
class CTimeoutsBack {
public:
    explicit CTimeoutsBack(CFtDevice& device) : m_device(device) {}
    ~CTimeoutsBack() { FtDriver().FT_SetTimeouts(m_device.m_handle, kReadTimeoutMs, kWriteTimeoutMs); }
    CTimeoutsBack(const CTimeoutsBack&) = delete;
    CTimeoutsBack& operator=(const CTimeoutsBack&) = delete;

private:
    CFtDevice& m_device;
};

void RaiseShort(const char* call, std::uint32_t got, std::uint32_t wanted, const char* what, std::uint32_t ms)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s (%u of %u %s within %u ms)", call, static_cast<unsigned>(got),
                  static_cast<unsigned>(wanted), what, static_cast<unsigned>(ms));
    CheckStatus(FT_OTHER_ERROR, text, true);
}

class CCapture {
public:
    CCapture(CFtDevice& device, const CapturePlan& plan, ICaptureSink& sink, const CaptureLimits& limits)
        : m_device(device), m_plan(plan), m_sink(sink), m_limits(limits)
    {
        for (std::uint32_t k = 0; k + 1 < plan.batchSamples; ++k)
            m_batch.insert(m_batch.end(), plan.sampleCommands.begin(), plan.sampleCommands.end());
        m_batch.insert(m_batch.end(), plan.lastSampleCommands.begin(), plan.lastSampleCommands.end());
        m_batch.push_back(kSendImmediate);
        m_answer.resize(2u * plan.batchSamples);
        const std::uint64_t batchMs = plan.BatchTicks() * 1000 / kMasterHz;
        m_readTimeoutMs = static_cast<std::uint32_t>(std::max<std::uint64_t>(kReadTimeoutMs, 4 * batchMs * kWriteAhead + 100));
        m_wantedBatches = limits.samples == 0 ? UINT64_MAX : (limits.samples + plan.batchSamples - 1) / plan.batchSamples;
    }

    CaptureResult Run()
    {
        CTimeoutsBack timeoutsBack(m_device);
        m_device.SetTimeouts(m_readTimeoutMs, m_readTimeoutMs);
        if (const std::vector<std::uint8_t> setup = m_plan.Setup(); !setup.empty())
            WriteAll(setup.data(), static_cast<std::uint32_t>(setup.size()));
        m_start = Clock().NowMicros();
        while (m_written < std::min<std::uint64_t>(kWriteAhead, m_wantedBatches))
            WriteBatch();
        for (std::uint64_t k = 0; k < m_written; ++k) {
            const std::uint64_t asked = Clock().NowMicros();
            const std::uint32_t queued = m_device.GetQueueStatus();
            const std::uint64_t writtenThen = m_written;
            ReadBatch();
            const std::uint64_t arrived = Clock().NowMicros();
            if (!m_stopping && m_written < m_wantedBatches)
                WriteBatch();
            Take(k);
            Analyse(k, asked, queued, writtenThen, arrived);
            if (m_limits.progress)
                m_limits.progress(m_result.samples + m_held.size(), m_result.gaps);
            if (!m_stopping && m_limits.stop && m_limits.stop())
                m_stopping = true;  // the batches written still come, and are kept
        }
        Confirm(m_held.size());
        m_result.hostMicros = Clock().NowMicros() - m_start;
        m_result.boundMicros = static_cast<std::uint64_t>(Bound());
        return m_result;
    }

private:
    void WriteAll(const std::uint8_t* bytes, std::uint32_t length)
    {
        std::uint32_t done = 0;
        while (done < length) {
            const std::uint32_t n = m_device.Write(bytes + done, length - done);
            if (n == 0)
                RaiseShort("FT_Write", done, length, "command bytes", m_readTimeoutMs);
            done += n;
        }
    }

    void WriteBatch()
    {
        m_writeTimes.push_back(Clock().NowMicros());
        WriteAll(m_batch.data(), static_cast<std::uint32_t>(m_batch.size()));
        ++m_written;
    }

    void ReadBatch()
    {
        const auto length = static_cast<std::uint32_t>(m_answer.size());
        std::uint32_t got = 0;
        while (got < length) {
            const std::uint32_t n = m_device.Read(m_answer.data() + got, length - got);
            if (n == 0)
                RaiseShort("FT_Read", got, length, "answer bytes", m_readTimeoutMs);
            got += n;
        }
    }

    void Take(std::uint64_t batch)
    {
        std::uint64_t count = m_plan.batchSamples;
        if (m_limits.samples != 0 && (batch + 1) * m_plan.batchSamples > m_limits.samples)
            count = m_limits.samples - batch * m_plan.batchSamples;  // the last batch, in part
        for (std::uint64_t i = 0; i < count; ++i)
            m_held.push_back(static_cast<std::uint16_t>(m_answer[2 * i] | (m_answer[2 * i + 1] << 8)));
        if (m_held.size() > kHoldbackSamples)
            Confirm(m_held.size() - kHoldbackSamples / 2);  // memory stays flat; a gap found later goes here at the earliest
    }

    double Bound() const { return std::max(static_cast<double>(kStallFloorMicros), 8.0 * m_jitter); }
    double ScheduleMicros(std::uint64_t samples) const
    {
        return static_cast<double>(m_plan.SampleTicks(samples)) * 1e6 / static_cast<double>(kMasterHz) + m_gapMicros;
    }

    // A read that had to wait for its batch gives the batch's arrival time: later than the
    // schedule by more than the bound, the engine stood still for the difference.
    void Analyse(std::uint64_t batch, std::uint64_t asked, std::uint32_t queued, std::uint64_t writtenThen, std::uint64_t arrived)
    {
        const std::uint64_t end = (batch + 1) * m_plan.batchSamples;  // samples made up to here
        // The host was behind when it asked: by the schedule the engine had made every answer
        // written for. If it had not, it stood still with commands to run, its answer FIFO full
        // where the buffers end (the host's queue and the chip's FIFO).
        const std::uint64_t outstanding = (writtenThen - batch) * m_answer.size();
        const bool behind = m_haveBaseline && static_cast<double>(asked - m_start) >
                                                  ScheduleMicros(writtenThen * m_plan.batchSamples) + m_baseline + Bound();
        if (behind && !m_backlog && queued < outstanding)
            m_backlog = std::min(batch * m_plan.batchSamples + (queued + m_limits.answerFifoBytes) / 2, end);
        // Only a read that had to wait for its batch tells when the batch came.
        if (queued >= m_answer.size())
            return;
        const double lag = static_cast<double>(arrived - m_start) - ScheduleMicros(end);
        if (!m_haveBaseline) {
            m_baseline = lag;
            m_haveBaseline = true;
        } else {
            m_baseline = std::min(m_baseline + kDriftPerMicro * static_cast<double>(arrived - m_lastWaited), lag);
        }
        m_lastWaited = arrived;
        const double excess = lag - m_baseline;
        if (excess <= Bound()) {
            m_jitter = 0.9 * m_jitter + 0.1 * excess;
            m_backlog.reset();
            Confirm(m_held.size());
            return;
        }
        // Where: where the buffers filled while the host was behind; else at a batch written
        // after its time (the command FIFO ran dry); else the start of this batch.
        std::uint64_t at = batch * m_plan.batchSamples;
        if (m_backlog) {
            at = *m_backlog;
        } else {
            for (std::uint64_t j = std::max(m_confirmedBatches, m_writeTimesFrom);
                 j <= batch && j - m_writeTimesFrom < m_writeTimes.size(); ++j) {
                // The engine comes to batch j at its place in the schedule; a write after that found it idle.
                const double due = ScheduleMicros(j * m_plan.batchSamples) + static_cast<double>(kStallFloorMicros);
                if (static_cast<double>(m_writeTimes[j - m_writeTimesFrom] - m_start) > due) {
                    at = j * m_plan.batchSamples;
                    break;
                }
            }
        }
        at = std::clamp(at, m_confirmed, std::max(m_confirmed, end - 1));
        const auto ticks = static_cast<std::uint64_t>(excess * static_cast<double>(kMasterHz) / 1e6);
        Confirm(static_cast<std::size_t>(std::min<std::uint64_t>(at - m_confirmed, m_held.size())));
        m_sink.Gap(ticks);
        ++m_result.gaps;
        m_result.gapTicks += ticks;
        m_gapMicros += excess;
        m_backlog.reset();
        Confirm(m_held.size());
        m_confirmedBatches = batch + 1;
    }

    // Hands the first `count` held samples to the sink.
    void Confirm(std::size_t count)
    {
        std::vector<std::uint16_t> out(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(count));
        m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(count));
        if (!out.empty())
            m_sink.Samples(out.data(), out.size());
        m_confirmed += count;
        m_result.samples += count;
        if (m_held.empty())
            m_confirmedBatches = m_confirmed / m_plan.batchSamples;
        for (; m_writeTimesFrom < m_confirmedBatches && !m_writeTimes.empty(); ++m_writeTimesFrom)
            m_writeTimes.pop_front();
    }

    CFtDevice& m_device;
    const CapturePlan& m_plan;
    ICaptureSink& m_sink;
    const CaptureLimits& m_limits;
    std::vector<std::uint8_t> m_batch;
    std::vector<std::uint8_t> m_answer;
    std::uint32_t m_readTimeoutMs = kReadTimeoutMs;
    std::uint64_t m_wantedBatches = 0;
    std::uint64_t m_written = 0;
    std::deque<std::uint64_t> m_writeTimes;  // of the batches from m_writeTimesFrom on
    std::uint64_t m_writeTimesFrom = 0;
    bool m_stopping = false;
    std::uint64_t m_start = 0;

    std::deque<std::uint16_t> m_held;  // samples not yet confirmed by an arrival on time
    std::uint64_t m_confirmed = 0;     // samples handed to the sink
    std::uint64_t m_confirmedBatches = 0;
    bool m_haveBaseline = false;
    double m_baseline = 0;  // the least lag of an arrival behind the schedule: the way back
    double m_jitter = 0;
    double m_gapMicros = 0;
    std::uint64_t m_lastWaited = 0;
    std::optional<std::uint64_t> m_backlog;
    CaptureResult m_result;
};

}  // namespace

CaptureResult RunCapture(CFtDevice& device, const CapturePlan& plan, ICaptureSink& sink, const CaptureLimits& limits)
{
    return CCapture(device, plan, sink, limits).Run();
}

}  // namespace mpsse

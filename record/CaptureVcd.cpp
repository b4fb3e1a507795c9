// A capture as a VCD: one wire per pin captured and `gap`, times from the chip's schedule.
#include "CaptureFile.h"
#include "RecordFile.h"
#include "VcdHeader.h"

#include <algorithm>
#include <charconv>

namespace {

// Device strings come from the USB device: kept to what cannot end the comment.
std::string Printable(const std::string& text)
{
    // Each unwanted byte becomes one '?', so the length stays the same. '$' is among them because
    // VCD keywords such as $end begin with it.
    std::string out;
    for (const char ch : text)
        out += (static_cast<unsigned char>(ch) < 0x20 || ch == '$' || static_cast<unsigned char>(ch) >= 0x7f) ? '?' : ch;
    return out;
}

// Writes changes rather than samples: a line appears when a captured pin or `gap` moves. Time
// comes from the sample's number in the plan plus the stalls so far, so Samples and Gap must be
// called in the order things happened. Finish ends the file, and calls after it do nothing.
class CCaptureVcd final : public CCaptureFile {
public:
    CCaptureVcd(std::unique_ptr<CRecordFile> file, const CaptureHeader& header, VcdTimescale timescale)
        : m_file(std::move(file)), m_header(header), m_timescale(timescale)
    {
        WriteHeader();
    }
    // Finish returns at once on a second call, so an explicit call followed by destruction closes
    // the file once.
    ~CCaptureVcd() override { Finish(); }

    void Samples(const std::uint16_t* samples, std::size_t count) override
    {
        if (m_finished)
            return;
        for (std::size_t k = 0; k < count; ++k) {
            // The index runs on across calls, so the block size does not affect the times. Stalls
            // are added on top because the plan's schedule knows nothing of them.
            const std::uint64_t time = UnitsOf(m_header.plan.SampleTicks(m_index++) + m_gapTicks);
            const std::uint16_t sample = samples[k];
            // The first sample has nothing to be compared with, so every wire is given a value,
            // `gap` as 0.
            if (!m_started) {
                m_started = true;
                std::string text = "#" + std::to_string(time) + "\n$dumpvars\n0" + Id(kGap) + "\n";
                for (std::size_t p = 0; p < m_header.pins.size(); ++p)
                    text += std::string((sample >> m_header.pins[p]) & 1u ? "1" : "0") + Id(p) + "\n";
                m_file->Append(text + "$end\n");
                m_lastTime = time;
            } else {
                // The first sample after a stall ends the gap even if no pin moved meanwhile. A
                // pin change in the same sample then shares this time line.
                if (m_inGap) {
                    TimeLine(time);
                    m_file->Append("0" + Id(kGap) + "\n");
                    m_inGap = false;
                }
                // XOR leaves a 1 for each bit that differs, and the mask drops the pins not
                // captured: their changes must not produce a time line with nothing under it.
                const std::uint16_t moved = sample ^ m_last;
                if ((moved & m_mask) != 0) {
                    TimeLine(time);
                    for (std::size_t p = 0; p < m_header.pins.size(); ++p)
                        if ((moved >> m_header.pins[p]) & 1u)
                            m_file->Append(std::string((sample >> m_header.pins[p]) & 1u ? "1" : "0") + Id(p) + "\n");
                }
            }
            m_last = sample;
        }
        m_file->Commit();
        m_file->Write(true);
    }

    // With a period of 60 ticks, the last sample at tick 600 and a stall of 6000, `gap` rises at
    // 660 and a sample planned for 660 is shown at 6660. The rise is written before the stall is
    // added to m_gapTicks; the other way round it would land at the stall's end.
    void Gap(std::uint64_t ticks) override
    {
        if (m_finished || !m_started)
            return;  // before the first sample nothing was shown yet: the times start after it
        // From one period after the last sample to the next one.
        TimeLine(UnitsOf(m_header.plan.SampleTicks(m_index - 1) + m_header.plan.periodTicks + m_gapTicks));
        m_file->Append("1" + Id(kGap) + "\n");
        m_inGap = true;
        m_gapTicks += ticks;
        m_file->Commit();
    }

    void Finish() override
    {
        if (m_finished)
            return;
        m_finished = true;
        // Without a sample the pins have no known level, so only `gap` is given a value, and the
        // file covers the time 0 to 1.
        if (!m_started)
            m_file->Append("#0\n$dumpvars\n1" + Id(kGap) + "\n$end\n");
        // The last sample is held for one period. The maximum with m_lastTime + 1 below keeps the
        // closing time later than the last one written, even where a period rounds to no units at
        // all.
        const std::uint64_t end =
            m_started ? UnitsOf(m_header.plan.SampleTicks(m_index - 1) + m_header.plan.periodTicks + m_gapTicks) : 1;
        m_file->Append("#" + std::to_string(std::max(end, m_lastTime + 1)) + "\n");
        m_file->Commit();
        m_file->Close();
    }
    bool Failed() const override { return m_file->Failed(); }
    const std::string& Error() const override { return m_file->Error(); }

private:
    // No pin index can reach this value. Pins count up from '"', so the sixteenth gets '1', still
    // a printable character as VCD ids must be.
    static constexpr std::size_t kGap = SIZE_MAX;

    // Wire ids: `gap` is '!', the pins follow.
    static std::string Id(std::size_t wire) { return std::string(1, static_cast<char>(wire == kGap ? '!' : '"' + wire)); }

    // Multiplying before dividing keeps the fraction until the end: 60 ticks at 1000 ps a unit are
    // 3000000 / 3000 = 1000. Callers pass the total time, not a step, so rounding does not add up.
    // The product fits 64 bits for about 71 days of ticks.
    std::uint64_t UnitsOf(std::uint64_t ticks) const
    {
        // A tick of 60 MHz is 50000/3 ps.
        return ticks * 50'000 / (3 * m_timescale.picos);
    }

    void TimeLine(std::uint64_t time)
    {
        if (time <= m_lastTime)
            return;  // readers want times that increase: a change this close shares the line
        // Room for '#', the 20 digits of the largest 64-bit number and the newline; to_chars is
        // stopped one short of the end for that newline.
        char line[24] = "#";
        char* end = std::to_chars(line + 1, line + sizeof line - 1, time).ptr;
        *end++ = '\n';
        m_file->Append(std::string_view(line, static_cast<std::size_t>(end - line)));
        m_lastTime = time;
    }

    void WriteHeader()
    {
        const mpsse::CapturePlan& plan = m_header.plan;
        // The mask is built here, before the first sample can arrive; Samples would find no
        // changes without it.
        for (const int pin : m_header.pins)
            m_mask = static_cast<std::uint16_t>(m_mask | (1u << pin));
        char rate[160];
        std::snprintf(rate, sizeof rate,
                      "capture: one sample every %.6g us (%.6g samples/s) on the chip's clock; GPIOH read 0.5 us after GPIOL",
                      static_cast<double>(plan.BatchTicks()) * 1e6 / mpsse::kMasterHz / plan.batchSamples, plan.RateHz());
        CVcdHeader h(CVcdHeader::DateNow());
        if (!m_header.description.empty() || !m_header.serial.empty())
            h.Comment("device " + Printable(m_header.description) + " serial " + Printable(m_header.serial));
        h.Comment("driver " + m_header.driver);
        h.Comment(rate);
        h.Comment("gap is 1 where the engine stood still; the pins keep their last level there");
        h.Timescale(m_timescale);
        h.Scope("pinvane");
        h.Wire(Id(kGap), "gap");
        // `names` must be at least as long as `pins`. The ids come from the same Id() as the value
        // lines, which ties each change to its wire.
        for (std::size_t p = 0; p < m_header.pins.size(); ++p)
            h.Wire(Id(p), m_header.names[p]);
        h.Upscope();
        m_file->Append(h.Finish());
        m_file->Commit();
        m_file->Write();
    }

    std::unique_ptr<CRecordFile> m_file;
    CaptureHeader m_header;
    VcdTimescale m_timescale;
    std::uint16_t m_mask = 0;
    // The number of the next sample, so the last one seen is m_index - 1; that is valid only once
    // m_started is set.
    std::uint64_t m_index = 0;
    // The sum of the stalls so far, in ticks; it shifts the samples that follow.
    std::uint64_t m_gapTicks = 0;
    // The last time written, in VCD units rather than ticks.
    std::uint64_t m_lastTime = 0;
    std::uint16_t m_last = 0;
    bool m_started = false;
    bool m_inGap = false;
    bool m_finished = false;
};

}  // namespace

// The extension is settled first, in either case of letters, so an unsupported name is refused
// before a VCD file is made. `timescale` has no effect on a .sr file.
std::unique_ptr<CCaptureFile> CCaptureFile::Create(const std::string& path, const CaptureHeader& header,
                                                   std::optional<VcdTimescale> timescale, std::string& error)
{
    const auto endsWith = [&](const char* ext) {
        const std::string e = ext;
        // Without this test the subtraction below would wrap round for a short path, and substr
        // would throw.
        if (path.size() < e.size())
            return false;
        std::string tail = path.substr(path.size() - e.size());
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return tail == e;
    };
    if (endsWith(".sr"))
        return CreateSigrokSession(path, header, error);
    if (!endsWith(".vcd")) {
        error = path + ": name it FILE.sr (a sigrok session, for PulseView) or FILE.vcd";
        return nullptr;
    }
    std::unique_ptr<CRecordFile> file = CRecordFile::Create(path, error);
    if (!file)
        return nullptr;
    const VcdTimescale scale =
        timescale.value_or(VcdTimescale::Fit(header.plan.periodTicks * 50'000 / 3));  // a tick is 50000/3 ps
    return std::make_unique<CCaptureVcd>(std::move(file), header, scale);
}

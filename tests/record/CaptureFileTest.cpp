// A capture's files read back by sigrok (PulseView's library): the same samples at the same
// times, the gap as a marked stretch of the last level, and the names asked for.
#include "record/CaptureFile.h"
#include "RecordingFixture.h"
#include "RunCommand.h"
#include "tests/support/VcdReader.h"

#include "PinvaneVersion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

// sigrok-cli's CSV: the rows of the named channels, each a string of 0 and 1 in `names` order.
std::vector<std::string> CsvRows(const std::string& path, const char* inputFormat, const std::vector<std::string>& names,
                                 std::string& problem)
{
    // An empty inputFormat leaves sigrok-cli to detect the format itself. A failed run gives no
    // rows and leaves the command's own output in problem, so callers check problem before they
    // use the rows.
    const CommandRun run = RunCommand(std::string("sigrok-cli ") + inputFormat + " -i " + Quote(path) + " -O csv");
    if (run.status != 0) {
        problem = run.output;
        return {};
    }
    std::istringstream in(run.output);
    std::map<std::string, std::size_t> column;
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("; Channels")) {
            std::istringstream list(line.substr(line.find(':') + 1));
            std::size_t k = 0;
            for (std::string name; std::getline(list, name, ',');)
                column[name.substr(name.find_first_not_of(' '))] = k++;
        } else if (!line.empty() && (line[0] == '0' || line[0] == '1')) {
            std::string row;
            for (const std::string& name : names) {
                if (!column.contains(name)) {
                    problem = "no channel " + name + " in " + run.output.substr(0, 400);
                    return {};
                }
                // Each value is one character followed by a comma, so column k stands at index 2k:
                // the fourth channel, k = 3, is line[6].
                row += line[2 * column[name]];
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// Writes one fixed capture in either format: 600 samples with a gap after the first 300. The tests
// work out what a reader should show at a row from samples, header and kGapTicks.
class CaptureFiles : public RecordingTest {
protected:
    CaptureFiles()
    {
        std::string error;
        header.plan = *mpsse::PlanCapture(10'000'000, 0, error);  // 10 us
        // A fixed seed gives the same samples on every run. The start value 0x0209 has bits 0, 3
        // and 9 set, so the three captured pins begin high; about one step in five then flips one
        // of them.
        std::uint32_t x = 99;
        std::uint16_t sample = 0x0209;
        for (int k = 0; k < 600; ++k) {
            x = x * 1103515245u + 12345u;
            if ((x >> 16) % 5 == 0)
                sample ^= static_cast<std::uint16_t>(1u << header.pins[(x >> 20) % 3]);
            samples.push_back(sample | 0x00F0);  // pins not captured move too: nothing of them shows
        }
    }

    void Write(const std::string& name)
    {
        // A failed ASSERT_NE returns from this helper only: the calling test still goes on to its
        // own checks.
        std::string error;
        auto file = CCaptureFile::Create(PathOf(name), header, std::nullopt, error);
        ASSERT_NE(file, nullptr) << error;
        file->Samples(samples.data(), 300);
        file->Gap(kGapTicks);
        file->Samples(samples.data() + 300, 300);
        file->Finish();
        EXPECT_FALSE(file->Failed()) << file->Error();
    }

    // "scl sda H1" as 0 and 1.
    std::string Row(std::uint16_t sample) const
    {
        // Characters follow the order of header.pins: 0x0209 gives "111", and 0x0201, with bit 3
        // clear, gives "101".
        std::string row;
        for (const int pin : header.pins)
            row += (sample >> pin) & 1u ? '1' : '0';
        return row;
    }

    // The 100 ticks beyond seven whole samples tell the formats apart: a session can only hold a
    // whole number of gap samples, while the VCD places the next sample by its time.
    static constexpr std::uint64_t kGapTicks = 7 * 600 + 100;  // 7.17 samples of 10 us
    CaptureHeader header{"Sim capture", "PVCAP01", "sim", {0, 3, 9}, {"scl", "sda", "H1"}, {}};
    std::vector<std::uint16_t> samples;
};

TEST_F(CaptureFiles, ASigrokSessionHoldsTheSamplesAtItsRateAndTheGapAsSamplesMarked)
{
    if (!CCaptureFile::WritesSigrokSessions())
        GTEST_SKIP() << "built without libzip";
    Write("capture.sr");
    const CommandRun show = RunCommand("sigrok-cli -i " + Quote(PathOf("capture.sr")) + " --show");
    ASSERT_EQ(show.status, 0) << show.output;
    EXPECT_NE(show.output.find("Samplerate: " + std::to_string(std::llround(header.plan.RateHz()))), std::string::npos)
        << show.output;
    std::string problem;
    const auto rows = CsvRows(PathOf("capture.sr"), "", {"scl", "sda", "H1", "gap"}, problem);
    ASSERT_EQ(problem, "");
    // batchSamples samples last BatchTicks ticks, so this turns ticks into samples: 4300 / 600 =
    // 7.17, rounded to 7.
    const auto gapSamples = static_cast<std::size_t>(
        std::llround(static_cast<double>(kGapTicks) * header.plan.batchSamples / static_cast<double>(header.plan.BatchTicks())));
    EXPECT_EQ(gapSamples, 7u);
    ASSERT_EQ(rows.size(), 600 + gapSamples);
    std::size_t wrong = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Rows 0 to 299 are the samples themselves, rows 300 to 306 repeat sample 299 with the gap
        // at 1, and row 307 is sample 300 with the gap back at 0.
        const bool inGap = r >= 300 && r < 300 + gapSamples;
        const std::uint16_t sample = samples[r < 300 ? r : inGap ? 299 : r - gapSamples];
        wrong += rows[r] != Row(sample) + (inGap ? "1" : "0");
    }
    EXPECT_EQ(wrong, 0u);
    // No chunk files left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(CaptureFiles, AVcdHoldsEachSampleAtItsTimeOnTheScheduleAndTheGapBetween)
{
    Write("capture.vcd");
    const VcdFile ours = ReadVcd(PathOf("capture.vcd"));
    ASSERT_EQ(ours.error, "");
    EXPECT_EQ(ours.timescale, "1 us");  // a tenth of the 10 us period
    EXPECT_EQ(ours.names, (std::vector<std::string>{"gap", "scl", "sda", "H1"}));
    std::string problem;
    const auto rows = CsvRows(PathOf("capture.vcd"), "-I vcd", {"scl", "sda", "H1", "gap"}, problem);
    ASSERT_EQ(problem, "");
    // sigrok samples the file once a microsecond from its first time, sample 0's.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The gap delays every sample from 300 on. Sixty ticks make a microsecond, which is one
        // row: at 600 ticks a sample, sample 1 is in row 10, and sample 300, at 180000 + 4300
        // ticks, is in row 3071, the fraction dropped.
        const std::uint64_t ticks = header.plan.SampleTicks(i) + (i >= 300 ? kGapTicks : 0);
        const std::size_t row = static_cast<std::size_t>(ticks / 60);
        // Ends the test before a short file is indexed past its end. Once sample 300 has passed,
        // the gap's rows checked below are covered too, as they end just before its row.
        ASSERT_LT(row, rows.size());
        wrong += rows[row] != Row(samples[i]) + "0";
    }
    EXPECT_EQ(wrong, 0u);
    // Between the 300th sample's period and the 301st sample the gap is up, the pins as before.
    const std::size_t gapFrom = (header.plan.SampleTicks(299) + header.plan.periodTicks) / 60;
    const std::size_t gapTo = (header.plan.SampleTicks(300) + kGapTicks) / 60;
    for (std::size_t row = gapFrom; row < gapTo; ++row)
        EXPECT_EQ(rows[row], Row(samples[299]) + "1") << row;
    const CommandRun fst = RunCommand("vcd2fst " + Quote(PathOf("capture.vcd")) + " " + Quote(PathOf("capture.fst")));
    EXPECT_EQ(fst.status, 0) << fst.output;
    EXPECT_EQ(fst.output, "");
}

// The VCD's header as viewers have read it so far, byte for byte (the date aside); device
// strings kept to what cannot end their comment.
TEST_F(CaptureFiles, AVcdsHeaderStaysByteForByteAsItWas)
{
    // Set before Write, which hands the header to Create. The expected text has ? for both the $
    // and the control byte, so the $end in the name cannot close the comment early.
    header.description = "Sim $end\x01";
    Write("capture.vcd");
    EXPECT_EQ(HeaderOf(PathOf("capture.vcd")), R"vcd($date
  DATE
$end
$version
  Pinvane )vcd" PINVANE_VERSION_TEXT R"vcd(
$end
$comment
  device Sim ?end? serial PVCAP01
$end
$comment
  driver sim
$end
$comment
  capture: one sample every 10 us (100000 samples/s) on the chip's clock; GPIOH read 0.5 us after GPIOL
$end
$comment
  gap is 1 where the engine stood still; the pins keep their last level there
$end
$timescale
  1 us
$end
$scope module pinvane $end
$var wire 1 ! gap $end
$var wire 1 " scl $end
$var wire 1 # sda $end
$var wire 1 $ H1 $end
$upscope $end
$enddefinitions $end
)vcd");
}

TEST_F(CaptureFiles, ANameThatIsNeitherSessionNorVcdOrCannotBeMadeIsOneLine)
{
    std::string error;
    EXPECT_EQ(CCaptureFile::Create(PathOf("capture.txt"), header, std::nullopt, error), nullptr);
    EXPECT_EQ(error, PathOf("capture.txt") + ": name it FILE.sr (a sigrok session, for PulseView) or FILE.vcd");
    // For either format a missing folder must be reported by Create, before any sample is handed
    // over.
    for (const char* name : {"no/such/dir.vcd", "no/such/dir.sr"}) {
        EXPECT_EQ(CCaptureFile::Create(PathOf(name), header, std::nullopt, error), nullptr);
        EXPECT_EQ(error, "cannot create " + PathOf(name) + ": No such file or directory");
    }
}

}  // namespace

/*
 * Gives each test an empty folder of its own and a clock that moves only when the test advances
 * it, so the times in a recording can be compared exactly. A test writes through Create or through
 * a path from PathOf, then reads the file back with TextOf or HeaderOf. The folder goes when the
 * fixture is destroyed, so files must be read within the test.
 */
#pragma once
// A scratch folder for recordings and a virtual clock that the recorder's times come from.
#include "driver/VirtualClock.h"
#include "record/VcdRecorder.h"
#include "tests/support/ScratchPath.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

class RecordingTest : public ::testing::Test {
protected:
    RecordingTest()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "pinvane-record-" + std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterized tests have slashes in their names, which would make nested folders.
        for (char& ch : name)
            if (ch == '/')
                ch = '_';
        m_dir = ScratchPath(name);
        // Clears what a run that ended before its destructor may have left.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~RecordingTest() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    std::unique_ptr<CVcdRecorder> Create(const std::string& name = "pins.vcd")
    {
        std::string error;
        auto recorder = CVcdRecorder::Create(PathOf(name), "sim", error);
        EXPECT_NE(recorder, nullptr) << error;
        return recorder;
    }

    static std::string TextOf(const std::string& path)
    {
        // Binary mode keeps line endings as they are on disk, for the byte-for-byte comparisons.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The file's header up to its end of definitions, its date (checked for its form) as DATE.
    static std::string HeaderOf(const std::string& path)
    {
        constexpr std::string_view kStart = "$date\n  ", kDate = "dddd-dd-ddTdd:dd:ddZ", kEnd = "$enddefinitions $end\n";
        const std::string text = TextOf(path);
        const std::size_t end = text.find(kEnd);
        if (!text.starts_with(kStart) || end == std::string::npos)
            return "no header: " + text.substr(0, 200);
        for (std::size_t i = 0; i < kDate.size(); ++i) {
            const char ch = text[kStart.size() + i];
            // A d in kDate stands for any digit; other characters must match exactly. A mismatch
            // returns a message, which then shows up in the caller's failed comparison.
            if (kDate[i] == 'd' ? std::isdigit(static_cast<unsigned char>(ch)) == 0 : ch != kDate[i])
                return "no UTC date: " + text.substr(kStart.size(), kDate.size());
        }
        const std::size_t rest = kStart.size() + kDate.size();
        return std::string(kStart) + "DATE" + text.substr(rest, end + kEnd.size() - rest);
    }

    CVirtualClock clock{7'000'000};  // times in the file count from the recorder's start
    // Declared after clock because it refers to it, and so destroyed first.
    CScopedClock clockScope{clock};
    std::filesystem::path m_dir;
};

#pragma once
// pinvane-cli run in-process on the simulated chip and a virtual clock, its output as lines or
// JSON objects.
#include "cli/Cli.h"
#include "cli/Session.h"
#include "cli/Stop.h"
#include "driver/VirtualClock.h"
#include "sim/Bench.h"
#include "tests/support/ScratchPath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using nlohmann::json;

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A run's step output: its lines without the board line before them, the result line after them
// and the time at their start.
inline std::string StepText(const std::string& out)
{
    std::vector<std::string> lines = Lines(out);
    std::string text;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        text += (line.starts_with("[") && line.find("] ") != std::string::npos ? line.substr(line.find("] ") + 2) : line) + "\n";
    }
    return text;
}

// Every line on its own is one JSON object.
inline std::vector<json> Objects(const std::string& text)
{
    std::vector<json> objects;
    for (const std::string& line : Lines(text)) {
        objects.push_back(json::parse(line));
        EXPECT_TRUE(objects.back().is_object()) << line;
    }
    return objects;
}

// Standard output that takes `room` bytes and then refuses every write with `error`, as a full
// disk (ENOSPC) or a pipe whose reader went away (EPIPE) does.
class CRefusingBuffer final : public std::streambuf {
public:
    CRefusingBuffer(std::size_t room, int error) : m_room(room), m_error(error) {}
    std::string taken;

protected:
    int_type overflow(int_type c) override
    {
        if (taken.size() >= m_room) {
            errno = m_error;
            return traits_type::eof();
        }
        taken += traits_type::to_char_type(c);
        return c;
    }

private:
    std::size_t m_room;
    int m_error;
};

// The virtual clock that asks to stop, as the signal would, once its time reaches `at`.
class CStoppingClock final : public IClock {
public:
    CStoppingClock(CVirtualClock& clock, std::uint64_t at, int signal) : m_clock(clock), m_at(at), m_signal(signal) {}
    std::uint64_t NowMicros() override
    {
        Check();
        return m_clock.NowMicros();
    }
    void SleepMicros(std::uint64_t micros) override
    {
        m_clock.SleepMicros(micros);
        Check();
    }
    void Spend(std::uint64_t micros) override
    {
        m_clock.Spend(micros);
        Check();
    }

private:
    void Check()
    {
        if (!m_raised && m_clock.NowMicros() >= m_at) {
            m_raised = true;
            cli::RequestStop(m_signal);
        }
    }
    CVirtualClock& m_clock;
    std::uint64_t m_at;
    int m_signal;
    bool m_raised = false;
};

class Cli : public ::testing::Test {
protected:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };

    void Use(sim::Bench&& bench) { sim = bench.Build(); }
    void Use(sim::Bench& bench) { sim = bench.Build(); }

    Result Run(std::vector<std::string> args, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::RunCli(args, in, out, err, sim.get());
        return {status, out.str(), err.str()};
    }

    // Standard output is `out`; Result::out stays empty.
    Result RunInto(std::ostream& out, std::vector<std::string> args, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream err;
        const int status = cli::RunCli(args, in, out, err, sim.get());
        return {status, "", err.str()};
    }

    // From then on a stop comes when the virtual clock has moved `after` on, by `signal`.
    void StopAfter(std::uint64_t after, int signal)
    {
        clockScope.reset();
        stopping.emplace(clock, clock.NowMicros() + after, signal);
        clockScope.emplace(*stopping);
    }

    // The board files kept per serial live in a folder of the test's own, empty at the start.
    void SetUp() override
    {
        boards =
            ScratchPath(std::string("pinvane-cli-boards-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(boards);
        previousBoards = cli::SetUserBoardFolder(boards.string());
    }

    void TearDown() override
    {
        cli::ClearStop();
        cli::SetUserBoardFolder(previousBoards);
        std::filesystem::remove_all(boards);
    }

    std::filesystem::path boards;
    std::string previousBoards;

    CVirtualClock clock;
    std::optional<CStoppingClock> stopping;
    std::optional<CScopedClock> clockScope{std::in_place, clock};
    std::unique_ptr<sim::CSimDriver> sim;
};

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

#include <filesystem>
#include <sstream>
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

class Cli : public ::testing::Test {
protected:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };

    void Use(sim::Bench& bench) { sim = bench.Build(); }

    Result Run(std::vector<std::string> args, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::RunCli(args, in, out, err, sim.get());
        return {status, out.str(), err.str()};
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
    CScopedClock clockScope{clock};
    std::unique_ptr<sim::CSimDriver> sim;
};

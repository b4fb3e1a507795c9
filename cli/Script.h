#pragma once
// The board-test language of `run`: one command per line, '#' starts a comment.
//   set PIN=VALUE...     drive pins (VALUE as for the set verb; in = input)
//   get [PIN]...         print the levels
//   expect PIN=VALUE... [within DUR]
//                        the pins must read so (in is no level here); names each pin that
//                        differs. With a deadline, read until they do or it passes.
//   wait-for PIN=VALUE... timeout DUR
//                        read until the pins read so; if the time-out passes first, the script
//                        stops there and fails
//   mark TEXT            a label in the output and the recording
//   wait DUR             pause
//   toggle PIN...        change the level of outputs
// With a board file, a net name stands wherever a pin name does.
#include "Session.h"

#include <cstdint>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ScriptStep {
    int line;
    std::string command;                                // set, get, expect, wait, toggle
    std::string text;                                   // the line as written, without its comment
    std::vector<std::pair<int, PinValue>> assignments;  // set, expect
    std::vector<int> pins;                              // get, toggle
    std::vector<std::string> names;                     // get: as written
    std::uint64_t micros = 0;                           // wait; expect's within, wait-for's timeout
    bool deadline = false;                              // expect ... within DUR
    std::string mark;                                   // mark: its text
};

// The whole script, read before anything runs; CliExit(usage) "NAME:LINE: fault" on the first fault.
std::vector<ScriptStep> ParseScript(std::istream& in, const std::string& name, const CPinNamer& names);

// One line of a script: nothing for a blank or comment line; CliExit(usage) "NAME:LINE: fault".
std::optional<ScriptStep> ParseScriptLine(const std::string& raw, int number, const std::string& name, const CPinNamer& names);

// Runs one step on the open channel and fills its record (the levels read, what differs). A
// toggle of a pin that is no output is CliExit(usage); driver failures are raised.
enum class StepEnd { Ok, Differs, Stopped };
StepEnd RunStep(CSession& session, const ScriptStep& step, CPinChannel& channel, const std::string& path, nlohmann::json& record);

}  // namespace cli

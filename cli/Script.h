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
//   wait DUR             pause (sleep DUR, as gpioset's interactive word, is the same)
//   toggle PIN...        change the level of outputs
// With a board file, a net name stands wherever a pin name does.
#include "Session.h"

#include <cstdint>
#include <deque>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// One step, as it runs.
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

// One line of a script on its own (run -i): nothing for a blank or comment line; CliExit(usage)
// "NAME:LINE: fault".
std::optional<ScriptStep> ParseScriptLine(const std::string& raw, int number, const std::string& name, const CPinNamer& names);

// Runs one step on the open channel and fills its record (the levels read, what differs). A set
// or toggle that reads back other than it drives Differs. A toggle of a pin that is no output is
// CliExit(usage) (a whole script is checked for that before it runs); driver failures are raised.
enum class StepEnd { Ok, Differs, Stopped };
StepEnd RunStep(CSession& session, const ScriptStep& step, CPinChannel& channel, const std::string& path, nlohmann::json& record);

// expect ... within DUR and wait-for ... timeout DUR read until the pins read so or the period
// has passed, about once a millisecond. PollStep is one such read of a step begun at startMicros
// (on the clock seam): its end, with the record filled, or nothing while the period runs, when
// the next read is due at most kPollMicros later.
constexpr std::uint64_t kPollMicros = 1000;
bool IsPolled(const ScriptStep& step);
std::optional<StepEnd> PollStep(CSession& session, const ScriptStep& step, CPinChannel& channel, std::uint64_t startMicros,
                                nlohmann::json& record);

// A whole script, read and checked before anything runs. Each step is kept as its text and
// line number only, and taken apart again when it runs, so that a script costs little more
// memory than its file.
class CScript {
public:
    // Longer scripts are refused as they are read.
    static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

    // The script in `fd` (see ReadInput), named `name` in messages. Checks every line as far as
    // it can without the device (a name that may be a net of a board file, `netsPossible`,
    // waits for it), and that no toggle is of a pin it made an input. CliExit(usage) with one line for a
    // fault, a file that cannot be read, one too long or one without steps. A stop while
    // reading returns what was read; the caller looks at StopRequested().
    static CScript Read(int fd, const std::string& name, bool netsPossible);
    // The same from a stream (tests, standard input that is not the process's own).
    static CScript Read(std::istream& in, const std::string& name, bool netsPossible);

    // Checks, with the device's names and board file, what reading could not: names that only
    // some chips have (ADBUS on interface B), net names, pins to be left alone.
    void CheckFor(const CPinNamer& names) const;

    std::size_t Size() const { return m_steps.size(); }
    int Line(std::size_t i) const { return static_cast<int>(m_steps[i].line); }
    ScriptStep Step(std::size_t i, const CPinNamer& names) const;
    // The texts of the script's marks, in order.
    std::vector<std::string> Marks(const CPinNamer& names) const;

private:
    class CReader;
    struct Packed {
        std::uint32_t line;
        std::uint32_t end : 31;   // of its text in m_text, which starts where the one before ends
        std::uint32_t later : 1;  // a name that only the device tells (ADBUS2, a net name)
    };
    std::string Text(std::size_t i) const;

    std::string m_name;
    std::string m_text;
    std::deque<Packed> m_steps;      // no reallocation peak as it grows
    bool m_directionsLater = false;  // a set of a name known only with the device
};

}  // namespace cli

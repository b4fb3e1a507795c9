#pragma once
// Requests in the words of `run` (and `probe [PIN]...`), one line at a time on an open channel,
// each answered at once: the interactive mode (`run -i`) and each connection to a held session
// are one of these.
#include "Script.h"
#include "Session.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace cli {

// The version of the line protocol, in the first line (hello) of `run -i --json` and of a held
// session. It changes when an answer changes shape.
constexpr int kProtocolVersion = 1;

// At most this many bytes in one request line, its end included.
constexpr std::size_t kMaxRequestLine = 4096;

class CLineRunner {
public:
    // The session's output receives the answers; withState adds the pins' directions and driven
    // levels to every record (the held session's clients keep their copy from it).
    CLineRunner(CSession& session, CPinChannel& channel, bool withState);

    // The step of one line, or nothing to run: a blank or comment line, or a fault, already answered.
    std::optional<ScriptStep> Parse(const std::string& line);
    // Runs the step and answers it. Driver failures are raised.
    StepEnd Run(const ScriptStep& step);
    // Answers a wait the caller has done itself.
    void AnswerWaited(const ScriptStep& step);
    // One read of a step that reads until its period passes (IsPolled), begun at startMicros:
    // answered, and true, once it has ended; false while it goes on. Driver failures are raised.
    bool Poll(const ScriptStep& step, std::uint64_t startMicros);
    // Answers a request that could not be read (too long, not text).
    void Refuse(const std::string& why);

    // The closing result line; returns the exit status: 3 when an expect or a probe found a
    // difference, 2 when a request was not understood, 0 otherwise.
    int Finish(bool interrupted);

private:
    void Answer(const ScriptStep& step, StepEnd end, nlohmann::json& record);

    CSession& m_session;
    CPinChannel& m_channel;
    bool m_withState;
    int m_number = 0;
    int m_steps = 0;
    int m_failed = 0;  // expects and probes that found a difference
    int m_failedProbes = 0;
    int m_errors = 0;
};

// The first line of an interactive or held session: what answers, on which device and port.
nlohmann::json Hello(const ListedDevice& device, const PortModel& port, const std::string& mode, const CPinChannel& channel);

// Reads one line of at most kMaxRequestLine bytes. A longer line is read to its end and
// dropped: tooLong is set and the text is empty. False at the end of the input.
bool ReadRequestLine(std::istream& in, std::string& line, bool& tooLong);

}  // namespace cli

/*
 * Turns request lines into steps, runs them on an open channel and answers them through the
 * session's output. A line goes through Parse, and its step then through Run, through Poll until
 * that returns true, or through AnswerWaited when the caller did the waiting; a finished step ends
 * in Answer, which counts it. Refused lines raise the error count instead, and Finish turns the
 * counts into the closing record and the exit status.
 */
#include "LineRunner.h"

#include "Stop.h"
#include "Verbs.h"

#include <sstream>

namespace cli {

CLineRunner::CLineRunner(CSession& session, CPinChannel& channel, bool withState)
    : m_session(session), m_channel(channel), m_withState(withState)
{
}

std::optional<ScriptStep> CLineRunner::Parse(const std::string& line)
{
    // Counted before anything can fail, so blank, comment and faulty lines take a number too.
    ++m_number;
    try {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string first;
        if (words >> first && first == "probe") {
            // The one request beyond the words of run: the probe, on the pins as they are named.
            ScriptStep step;
            step.line = m_number;
            step.command = first;
            step.text = line.substr(0, line.find('#'));
            std::vector<std::string> names;
            for (std::string name; words >> name;)
                names.push_back(name);
            try {
                step.pins = m_session.PinsOf(names);
            } catch (const CliExit& fault) {
                // Caught by the outer handler below, which answers it; thrown anew to put the
                // place in front, such as "-:3: " for the third line.
                throw CliExit{kExitUsage, "-:" + std::to_string(m_number) + ": " + fault.message};
            }
            return step;
        }
        return ParseScriptLine(line, m_number, "-", m_session.Names());
    } catch (const CliExit& fault) {
        ++m_errors;
        m_session.out.Line("error: " + fault.message);
        nlohmann::json record = {{"line", m_number}, {"text", line}, {"ok", false}, {"error", fault.message}};
        m_session.out.Object(record);
        return std::nullopt;
    }
}

StepEnd CLineRunner::Run(const ScriptStep& step)
{
    nlohmann::json record = {{"line", step.line}, {"command", step.command}, {"text", step.text}};
    StepEnd end = StepEnd::Ok;
    try {
        if (step.command == "probe")
            end = ProbePins(m_session, m_channel, step.pins) == 0 ? StepEnd::Ok : StepEnd::Differs;
        else
            end = RunStep(m_session, step, m_channel, "-", record);
    } catch (const CliExit& fault) {
        // Only usage faults are answered here, as errors and not as steps; a CliExit of any other
        // status passes to the caller without an answer.
        if (fault.status != kExitUsage)
            throw;
        // A toggle of an input: the request is refused, the session goes on.
        ++m_errors;
        m_session.out.Line("error: " + fault.message);
        record["ok"] = false;
        record["error"] = fault.message;
        m_session.out.Object(record);
        return StepEnd::Ok;
    }
    // A stopped step gets no answer and enters no count.
    if (end != StepEnd::Stopped)
        Answer(step, end, record);
    return end;
}

void CLineRunner::AnswerWaited(const ScriptStep& step)
{
    nlohmann::json record = {{"line", step.line}, {"command", step.command}, {"text", step.text}};
    Answer(step, StepEnd::Ok, record);
}

bool CLineRunner::Poll(const ScriptStep& step, std::uint64_t startMicros)
{
    nlohmann::json record = {{"line", step.line}, {"command", step.command}, {"text", step.text}};
    // The record is built afresh on each call and dropped while the step goes on. Unlike Run,
    // nothing is caught here, so even a usage fault reaches the caller.
    const std::optional<StepEnd> end = PollStep(m_session, step, m_channel, startMicros, record);
    if (end)
        Answer(step, *end, record);
    return end.has_value();
}

void CLineRunner::Refuse(const std::string& why)
{
    // The refused line takes its number here because it does not go through Parse; calling both
    // for one line would count it twice.
    ++m_number;
    ++m_errors;
    const std::string message = "-:" + std::to_string(m_number) + ": " + why;
    m_session.out.Line("error: " + message);
    m_session.out.Object({{"line", m_number}, {"ok", false}, {"error", message}});
}

void CLineRunner::Answer(const ScriptStep& step, StepEnd end, nlohmann::json& record)
{
    ++m_steps;
    m_failed += end == StepEnd::Differs ? 1 : 0;
    // A failed probe is in m_failed as well, so m_failedProbes never exceeds it and Finish can
    // subtract one from the other.
    m_failedProbes += end == StepEnd::Differs && step.command == "probe" ? 1 : 0;
    record["ok"] = end == StepEnd::Ok;
    if (m_withState) {
        // Read after the step has run, so the record shows the pins as the step left them.
        record["direction"] = m_channel.direction;
        record["driven"] = m_channel.driven;
    }
    m_session.out.Line(end == StepEnd::Ok ? "ok" : "fail");
    m_session.out.Object(record);
}

int CLineRunner::Finish(bool interrupted)
{
    const bool pass = m_failed == 0 && m_errors == 0 && !interrupted;
    nlohmann::json result = {{"result", interrupted ? "interrupted"
                                        : pass      ? "pass"
                                                    : "fail"},
                             {"steps", m_steps},
                             {"failed", m_failed},
                             {"errors", m_errors}};
    if (interrupted)
        result["signal"] = StopSignalName();
    m_session.out.Object(result);
    // Differences outrank errors: with one failed expect and two refused lines the status is 3 and
    // the message names only the expect. An interruption changes the record, not the status
    // returned here.
    if (m_failed > 0) {
        // With 3 failed, 1 of them a probe, the text is "2 expects failed, 1 probe found faults".
        const int expects = m_failed - m_failedProbes;
        std::string text;
        if (expects > 0)
            text = std::to_string(expects) + " expect" + (expects > 1 ? "s" : "") + " failed";
        if (m_failedProbes > 0)
            text += (text.empty() ? "" : ", ") + std::to_string(m_failedProbes) + " probe" + (m_failedProbes > 1 ? "s" : "") +
                    " found faults";
        m_session.out.Message(text);
        return kExitDifference;
    }
    if (m_errors > 0) {
        m_session.out.Message(std::to_string(m_errors) + " request" + (m_errors > 1 ? "s" : "") + " not understood");
        return kExitUsage;
    }
    return kExitDone;
}

nlohmann::json Hello(const ListedDevice& device, const PortModel& port, const std::string& mode, const CPinChannel& channel)
{
    return {{"hello", "pinvane-cli"},
            {"protocol", kProtocolVersion},
            {"mode", mode},
            {"device",
             {{"description", device.description},
              {"serial", device.serial},
              {"chip", device.chip.type},
              {"interface", std::string(1, device.chip.interfaceLetter)},
              {"port", port::KindName(port.kind)}}},
            {"direction", channel.direction},
            {"driven", channel.driven}};
}

bool ReadRequestLine(std::istream& in, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    bool any = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        any = true;
        if (c == '\n')
            return true;
        // The line end counts towards the limit: 4095 bytes and a newline fit, a 4096th byte
        // before the newline does not. From then on tooLong keeps the text empty while the rest of
        // the line is read away.
        if (line.size() + 1 >= kMaxRequestLine) {
            tooLong = true;
            line.clear();
        }
        if (!tooLong)
            line += static_cast<char>(c);
    }
    // A last line without a newline still counts as a line; false means that not one byte was
    // left.
    return any;
}

}  // namespace cli

#include "LineRunner.h"

#include "Verbs.h"

namespace cli {

CLineRunner::CLineRunner(CSession& session, CPinChannel& channel, bool withState)
    : m_session(session), m_channel(channel), m_withState(withState)
{
}

std::optional<ScriptStep> CLineRunner::Parse(const std::string& line)
{
    ++m_number;
    try {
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
        end = RunStep(m_session, step, m_channel, "-", record);
    } catch (const CliExit& fault) {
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
    if (end != StepEnd::Stopped)
        Answer(step, end, record);
    return end;
}

void CLineRunner::AnswerWaited(const ScriptStep& step)
{
    nlohmann::json record = {{"line", step.line}, {"command", step.command}, {"text", step.text}};
    Answer(step, StepEnd::Ok, record);
}

void CLineRunner::Refuse(const std::string& why)
{
    ++m_number;
    ++m_errors;
    const std::string message = "-:" + std::to_string(m_number) + ": " + why;
    m_session.out.Line("error: " + message);
    m_session.out.Object({{"line", m_number}, {"ok", false}, {"error", message}});
}

void CLineRunner::Answer(const ScriptStep&, StepEnd end, nlohmann::json& record)
{
    ++m_steps;
    m_failed += end == StepEnd::Differs ? 1 : 0;
    record["ok"] = end == StepEnd::Ok;
    if (m_withState) {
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
    m_session.out.Object(result);
    if (m_failed > 0) {
        m_session.out.Message(std::to_string(m_failed) + " expect" + (m_failed > 1 ? "s" : "") + " failed");
        return kExitDifference;
    }
    if (m_errors > 0) {
        m_session.out.Message(std::to_string(m_errors) + " request" + (m_errors > 1 ? "s" : "") + " not understood");
        return kExitUsage;
    }
    return kExitDone;
}

nlohmann::json Hello(const ListedDevice& device, const std::string& mode, const CPinChannel& channel)
{
    return {{"hello", "pinvane-cli"},
            {"protocol", kProtocolVersion},
            {"mode", mode},
            {"device", {{"description", device.description}, {"serial", device.serial}, {"chip", device.chip.type}}},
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
        if (line.size() + 1 >= kMaxRequestLine) {
            tooLong = true;
            line.clear();
        }
        if (!tooLong)
            line += static_cast<char>(c);
    }
    return any;
}

}  // namespace cli

#include "Recording.h"
#include "Script.h"
#include "Stop.h"
#include "Verbs.h"
#include "driver/Clock.h"

#include "driver/FtException.h"

#include <fstream>
#include <memory>

namespace cli {

namespace {

// An expect: every pin that differs, with what it was driven to (or that it is an input).
int Expect(CSession& session, const ScriptStep& step, const CPinChannel& channel, std::uint16_t levels, nlohmann::json& record)
{
    int differs = 0;
    const CPinNamer& namer = session.Names();
    nlohmann::json pins = nlohmann::json::array();
    for (const auto& [pin, value] : step.assignments) {
        const bool want = value == PinValue::High;
        const bool read = (levels >> pin) & 1u;
        if (want == read)
            continue;
        ++differs;
        const bool output = (channel.direction >> pin) & 1u;
        const bool driven = (channel.driven >> pin) & 1u;
        const std::string how = output ? std::string("driven ") + (driven ? "high" : "low") : "an input";
        session.out.Line("line " + std::to_string(step.line) + ": " + namer.Label(pin) + " reads " + (read ? "high" : "low") +
                         ", expected " + (want ? "high" : "low") + " (" + how + ")");
        nlohmann::json entry = {{"pin", PinName(pin)}, {"expected", want ? 1 : 0}, {"read", read ? 1 : 0}};
        if (!namer.Net(pin).empty())
            entry["net"] = namer.Net(pin);
        entry["driven"] = output ? nlohmann::json(driven ? 1 : 0) : nlohmann::json("in");
        pins.push_back(entry);
    }
    record["differs"] = pins;
    return differs;
}

}  // namespace

StepEnd RunStep(CSession& session, const ScriptStep& step, CPinChannel& channel, const std::string& path, nlohmann::json& record)
{
    if (step.command == "wait")
        return WaitMicros(step.micros) ? StepEnd::Ok : StepEnd::Stopped;
    if (step.command == "get") {
        const std::uint16_t levels = channel.Exchange();
        record["levels"] = levels;
        PrintLevels(session, step.pins, step.names, levels, Clock().NowMicros());
        return StepEnd::Ok;
    }
    if (step.command == "expect") {
        const std::uint16_t levels = channel.Exchange();
        record["levels"] = levels;
        return Expect(session, step, channel, levels, record) == 0 ? StepEnd::Ok : StepEnd::Differs;
    }
    for (const auto& [pin, value] : step.assignments) {  // set
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        channel.direction =
            static_cast<std::uint16_t>(value == PinValue::Input ? channel.direction & ~bit : channel.direction | bit);
        channel.driven = static_cast<std::uint16_t>(value == PinValue::High ? channel.driven | bit : channel.driven & ~bit);
    }
    for (const int pin : step.pins) {  // toggle
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        if ((channel.direction & bit) == 0)
            throw CliExit{kExitUsage, PrintableText(path) + ":" + std::to_string(step.line) + ": " + session.Names().Label(pin) +
                                          " is not an output"};
        channel.driven = static_cast<std::uint16_t>(channel.driven ^ bit);
    }
    const std::uint16_t levels = channel.Exchange();
    record["levels"] = levels;
    ReportMismatches(session, channel, levels);
    return StepEnd::Ok;
}

int Run(CSession& session)
{
    if (session.options.Has("interactive"))
        return RunInteractive(session, session.in);
    const std::string& path = session.options.operands.front();
    const CPinNamer& names = session.Names();
    std::vector<ScriptStep> steps;
    if (path == "-") {
        steps = ParseScript(session.in, "-", names);
    } else {
        std::ifstream file(path);
        if (!file)
            throw CliExit{kExitUsage, "cannot read the script " + PrintableText(path)};
        steps = ParseScript(file, path, names);
    }

    CVerbRecording recording(session);
    CPinChannel channel = session.Open();
    recording.Attach(channel);
    int failed = 0;
    for (const ScriptStep& step : steps) {
        nlohmann::json record = {{"line", step.line}, {"command", step.command}, {"text", step.text}};
        StepEnd end = StepEnd::Ok;
        try {
            end = RunStep(session, step, channel, path, record);
        } catch (CFtException* raised) {
            // The driver's own text, after the line that met it.
            const std::unique_ptr<CFtException> failure(raised);
            throw CliExit{kExitDriverFailed,
                          PrintableText(path) + ":" + std::to_string(step.line) + ": " + failure->GetErrorText()};
        }
        if (end == StepEnd::Stopped)
            break;
        failed += end == StepEnd::Differs ? 1 : 0;
        record["ok"] = end == StepEnd::Ok;
        session.out.Object(record);
    }
    recording.Finish();
    session.out.Object({{"result", failed == 0 ? "pass" : "fail"}, {"steps", steps.size()}, {"failed", failed}});
    if (failed > 0) {
        session.out.Message(std::to_string(failed) + " expect" + (failed > 1 ? "s" : "") + " failed");
        return kExitDifference;
    }
    return kExitDone;
}

}  // namespace cli

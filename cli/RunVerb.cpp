#include "Script.h"
#include "Stop.h"
#include "Verbs.h"
#include "driver/Clock.h"

#include <fstream>

namespace cli {

namespace {

// An expect: every pin that differs, with what it was driven to (or that it is an input).
int Expect(CSession& session, const ScriptStep& step, const CPinChannel& channel, std::uint16_t levels,
           nlohmann::json& record)
{
    int differs = 0;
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
        session.out.Line("line " + std::to_string(step.line) + ": " + PinName(pin) + " reads " +
                         (read ? "high" : "low") + ", expected " + (want ? "high" : "low") + " (" + how + ")");
        nlohmann::json entry = {{"pin", PinName(pin)}, {"expected", want ? 1 : 0}, {"read", read ? 1 : 0}};
        entry["driven"] = output ? nlohmann::json(driven ? 1 : 0) : nlohmann::json("in");
        pins.push_back(entry);
    }
    record["differs"] = pins;
    return differs;
}

} // namespace

int Run(CSession& session, std::istream& standardInput)
{
    const std::string& path = session.options.operands.front();
    const ChipInfo& chip = session.Device().chip;
    std::vector<ScriptStep> steps;
    if (path == "-") {
        steps = ParseScript(standardInput, "-", chip);
    } else {
        std::ifstream file(path);
        if (!file)
            throw CliExit{kExitUsage, "cannot read the script " + Printable(path)};
        steps = ParseScript(file, path, chip);
    }

    CPinChannel channel = session.Open();
    int failed = 0;
    for (const ScriptStep& step : steps) {
        nlohmann::json record = {{"line", step.line}, {"command", step.command}, {"text", step.text}};
        bool ok = true;
        if (step.command == "wait") {
            if (!WaitMicros(step.micros))
                break;
        } else if (step.command == "get") {
            PrintLevels(session, step.pins, step.names, channel.Exchange(), Clock().NowMicros());
        } else if (step.command == "expect") {
            ok = Expect(session, step, channel, channel.Exchange(), record) == 0;
        } else {
            for (const auto& [pin, value] : step.assignments) {
                const auto bit = static_cast<std::uint16_t>(1u << pin);
                channel.direction = static_cast<std::uint16_t>(value == PinValue::Input ? channel.direction & ~bit
                                                                                        : channel.direction | bit);
                channel.driven =
                    static_cast<std::uint16_t>(value == PinValue::High ? channel.driven | bit : channel.driven & ~bit);
            }
            for (const int pin : step.pins) {
                const auto bit = static_cast<std::uint16_t>(1u << pin);
                if ((channel.direction & bit) == 0)
                    throw CliExit{kExitUsage, Printable(path) + ":" + std::to_string(step.line) + ": " + PinName(pin) +
                                                  " is not an output"};
                channel.driven = static_cast<std::uint16_t>(channel.driven ^ bit);
            }
            ReportMismatches(session, channel, channel.Exchange());
        }
        failed += ok ? 0 : 1;
        record["ok"] = ok;
        session.out.Object(record);
    }
    session.out.Object({{"result", failed == 0 ? "pass" : "fail"}, {"steps", steps.size()}, {"failed", failed}});
    if (failed > 0) {
        session.out.Message(std::to_string(failed) + " expect" + (failed > 1 ? "s" : "") + " failed");
        return kExitDifference;
    }
    return kExitDone;
}

} // namespace cli

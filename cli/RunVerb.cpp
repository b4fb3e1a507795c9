/*
 * Runs a script of pin commands against the port, or hands over to the interactive mode. The whole
 * script is read and checked before the device is opened; then the steps are taken in order.
 * RunStep does one step, puts what it found into a JSON record and answers Ok, Differs or Stopped,
 * which Run turns into counts, testcases, output and the exit status. A timed check goes through
 * Poll, which repeats PollStep's single attempt with waits between. Times in the output count from
 * session.runStartMicros, set once the channel is open.
 */
#include "JUnit.h"
#include "Recording.h"
#include "Script.h"
#include "Stop.h"
#include "Verbs.h"
#include "driver/Clock.h"

#include "driver/FtException.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

namespace cli {

namespace {

// An expect: every pin that differs, with what it was driven to (or that it is an input), and
// after a deadline, when it was read so.
int Expect(CSession& session, const ScriptStep& step, const CPinChannel& channel, std::uint16_t levels, nlohmann::json& record,
           const std::string& when = {})
{
    // Returns how many pins differ. The record gets its list of differences even when that is
    // empty.
    int differs = 0;
    const CPinNamer& namer = session.Names();
    nlohmann::json pins = nlohmann::json::array();
    for (const auto& [pin, value] : step.assignments) {
        const bool want = value == PinValue::High;
        const bool read = (levels >> pin) & 1u;
        if (want == read)
            continue;
        ++differs;
        // With direction 0x0003 and driven 0x0001, pin 0 is driven high, pin 1 driven low and pin
        // 2 an input. The driven bit means something only where the direction bit is set.
        const bool output = (channel.direction >> pin) & 1u;
        const bool driven = (channel.driven >> pin) & 1u;
        const std::string how = output ? std::string("driven ") + (driven ? "high" : "low") : "an input";
        session.out.Line("line " + std::to_string(step.line) + ": " + namer.Label(pin) + " reads " + (read ? "high" : "low") +
                         when + ", expected " + (want ? "high" : "low") + " (" + how + ")");
        nlohmann::json entry = {{"pin", PinName(pin)}, {"expected", want ? 1 : 0}, {"read", read ? 1 : 0}};
        if (!namer.Net(pin).empty())
            entry["net"] = namer.Net(pin);
        // A number for an output, the string "in" for an input; Differences tells the two apart by
        // that type.
        entry["driven"] = output ? nlohmann::json(driven ? 1 : 0) : nlohmann::json("in");
        pins.push_back(entry);
    }
    record["differs"] = pins;
    return differs;
}

// Any value other than High is compared as low, as in Expect, so the two agree on whether a step
// is met. With no assignments the answer is true.
bool Meets(const ScriptStep& step, std::uint16_t levels)
{
    for (const auto& [pin, value] : step.assignments)
        if ((((levels >> pin) & 1u) != 0) != (value == PinValue::High))
            return false;
    return true;
}

// Whole-number arithmetic, so nothing is rounded: 1500000 gives 1.500000 and 42 gives 0.000042.
// The largest value takes 21 characters, which fits the buffer.
std::string Seconds(std::uint64_t micros)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%06llu", static_cast<unsigned long long>(micros / 1'000'000),
                  static_cast<unsigned long long>(micros % 1'000'000));
    return text;
}

// expect ... within, wait-for ... timeout, read until the pins read so or the period has passed.
StepEnd Poll(CSession& session, const ScriptStep& step, CPinChannel& channel, nlohmann::json& record)
{
    const std::uint64_t start = Clock().NowMicros();
    for (;;) {
        // The pins are read before the time is looked at, so even a period of zero gets one
        // reading.
        if (const std::optional<StepEnd> end = PollStep(session, step, channel, start, record))
            return *end;
        // The wait is cut to what is left of the period, so that the last reading comes close to
        // its end: with 4800 of 5000 gone, at most 200. Once the period is over it is 0, where the
        // unsigned difference would wrap to a huge wait.
        const std::uint64_t elapsed = Clock().NowMicros() - start;
        if (!WaitMicros(std::min(kPollMicros, step.micros > elapsed ? step.micros - elapsed : 0)))
            return StepEnd::Stopped;
    }
}

}  // namespace

// A plain expect reads once and is not polled; a wait-for is polled in any case.
bool IsPolled(const ScriptStep& step) { return step.command == "wait-for" || (step.command == "expect" && step.deadline); }

// One attempt that does not wait, for a caller that does its own waiting. Nothing returned means
// the pins do not read so yet and time is left: call again with the same startMicros and record.
std::optional<StepEnd> PollStep(CSession& session, const ScriptStep& step, CPinChannel& channel, std::uint64_t startMicros,
                                nlohmann::json& record)
{
    const std::uint16_t levels = channel.Exchange();
    const std::uint64_t now = Clock().NowMicros();
    record["levels"] = levels;
    // Tested before the deadline, so levels that are right pass even when this reading came after
    // the period ran out.
    if (Meets(step, levels)) {
        record["after"] = static_cast<double>(now - startMicros) / 1e6;
        return StepEnd::Ok;
    }
    if (now - startMicros < step.micros)
        return std::nullopt;
    // The last levels seen, and when: since the run began, and after the step's start.
    const std::uint64_t since = now - session.runStartMicros;
    // Counted from the start of the run, unlike the time in the timeout line: a wait-for begun at
    // 2 s that gives up after 0.5 s has seen_at 2.5.
    record["seen_at"] = static_cast<double>(since) / 1e6;
    if (step.command == "wait-for") {
        session.out.Line("line " + std::to_string(step.line) + ": wait-for timed out after " + Seconds(now - startMicros) +
                         " s; the script stops here");
        record["timed_out"] = true;
    }
    // Uses the levels that just failed Meets rather than a new reading, so at least one pin is
    // sure to be reported.
    Expect(session, step, channel, levels, record, " at " + Seconds(since) + " s");
    return StepEnd::Differs;
}

// Adds its findings to the record, which Run prints afterwards. The commands with a branch of
// their own return from it; set and toggle fall through to the shared end, where set works on the
// assignments and toggle on the pins.
StepEnd RunStep(CSession& session, const ScriptStep& step, CPinChannel& channel, const std::string& path, nlohmann::json& record)
{
    if (step.command == "wait")
        return WaitMicros(step.micros) ? StepEnd::Ok : StepEnd::Stopped;
    if (step.command == "get") {
        const std::uint16_t levels = channel.Exchange();
        record["levels"] = levels;
        nlohmann::json read = nlohmann::json::object();  // by the names as written, for a program
        // A pin without a written name goes under its plain one, such as L3.
        for (std::size_t i = 0; i < step.pins.size(); ++i)
            read[i < step.names.size() ? step.names[i] : PinName(step.pins[i])] = (levels >> step.pins[i]) & 1u;
        record["read"] = read;
        PrintLevels(session, step.pins, step.names, levels, Clock().NowMicros());
        return StepEnd::Ok;
    }
    if (step.command == "mark") {
        session.out.Line("mark " + PrintableText(step.mark));
        record["mark"] = step.mark;
        return StepEnd::Ok;
    }
    if (IsPolled(step))
        return Poll(session, step, channel, record);
    if (step.command == "expect") {
        const std::uint16_t levels = channel.Exchange();
        record["levels"] = levels;
        return Expect(session, step, channel, levels, record) == 0 ? StepEnd::Ok : StepEnd::Differs;
    }
    // All pins to be driven are checked before the channel's words change, so that a set is not
    // left half applied. A pin that becomes an input needs no check.
    for (const auto& [pin, value] : step.assignments)  // set
        if (value != PinValue::Input)
            channel.CheckDrivable(static_cast<std::uint16_t>(1u << pin),
                                  PrintableText(path) + ":" + std::to_string(step.line) + ": ");
    for (const auto& [pin, value] : step.assignments) {
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        // Setting L1 high when direction is 0x0001 makes it 0x0003 and sets bit 1 of driven;
        // making L1 an input clears the bit in both words.
        channel.direction =
            static_cast<std::uint16_t>(value == PinValue::Input ? channel.direction & ~bit : channel.direction | bit);
        channel.driven = static_cast<std::uint16_t>(value == PinValue::High ? channel.driven | bit : channel.driven & ~bit);
    }
    for (const int pin : step.pins) {  // toggle
        const auto bit = static_cast<std::uint16_t>(1u << pin);
        // Thrown before this step's exchange, so pins already flipped in the loop have not gone
        // out to the board with it.
        if ((channel.direction & bit) == 0)
            throw CliExit{kExitUsage, PrintableText(path) + ":" + std::to_string(step.line) + ": " + session.Names().Label(pin) +
                                          " is not an output"};
        // Flips what the pin is driven to, not the level it was read at.
        channel.driven = static_cast<std::uint16_t>(channel.driven ^ bit);
    }
    // One exchange for the whole step: all its pins change together, and the same exchange reads
    // them back.
    const std::uint16_t levels = channel.Exchange();
    record["levels"] = levels;
    // An output that reads back other than it drives fails the step, as it fails the set verb.
    return ReportMismatches(session, channel, levels) == 0 ? StepEnd::Ok : StepEnd::Differs;
}

namespace {

// The address of the stream tells whether it is the process's own standard input; only then is
// descriptor 0 read directly. Any other stream given for "-" is read as a stream.
CScript ReadScript(const std::string& path, std::istream& standardInput, bool netsPossible)
{
    if (path == "-") {
        // The process's own standard input is read so that a stop ends a read that waits.
        if (&standardInput == &std::cin)
            return CScript::Read(0, "-", netsPossible);
        return CScript::Read(standardInput, "-", netsPossible);
    }
    const int fd = OpenInput(path.c_str());
    if (fd < 0)
        throw CliExit{kExitUsage, "cannot read the script " + PrintableText(path) + ": " + std::strerror(errno)};
    // Closes the descriptor on every way out, also when reading the script throws.
    struct Closer {
        int fd;
        ~Closer() { CloseInput(fd); }
    } closer{fd};
    return CScript::Read(fd, path, netsPossible);
}

// The first line of a run: the board and the device it runs on.
void Introduce(CSession& session)
{
    const ListedDevice& device = session.Device();
    const board::Board* board = session.Board();
    std::string line = "board " + (board != nullptr ? PrintableText(board->path) : std::string("none"));
    if (board != nullptr && !board->name.empty())
        line += " \"" + PrintableText(board->name) + "\"";
    line += ", device \"" + PrintableText(device.description) + "\", serial " + PrintableText(device.serial) + ", usb " +
            (device.usbLocation.empty() ? std::string("-") : PrintableText(device.usbLocation)) + ", driver " +
            session.driverName;
    session.out.Line(line);
    // What is absent is null here, where the text line says "none" or "-". The board's and the
    // device's strings go in as they are, while the text line passes them through PrintableText.
    nlohmann::json object = {{"board", board != nullptr ? nlohmann::json(board->path) : nlohmann::json()},
                             {"device",
                              {{"description", device.description},
                               {"serial", device.serial},
                               {"usb", device.usbLocation.empty() ? nlohmann::json() : nlohmann::json(device.usbLocation)},
                               {"chip", device.chip.type},
                               {"port", port::KindName(session.Port().kind)}}},
                             {"driver", session.driverName}};
    if (board != nullptr && !board->name.empty())
        object["name"] = board->name;
    session.out.Object(object);
}

// Only these steps become testcases of their own; any other step appears in the report only when
// the driver fails in it.
bool IsCheck(const ScriptStep& step) { return step.command == "expect" || step.command == "wait-for"; }

// A failed expect's or wait-for's testcase text: each pin that differs, expected and seen.
std::string Differences(const CPinNamer& names, const nlohmann::json& record)
{
    std::string text;
    const auto level = [](const nlohmann::json& v) { return v.get<int>() != 0 ? "high" : "low"; };
    // A timed check that was met never called Expect and has no list, hence the empty default and
    // an empty text.
    for (const nlohmann::json& entry : record.value("differs", nlohmann::json::array())) {
        const auto pin = names.Find(entry["pin"].get<std::string>());
        std::string line = (pin ? names.Label(*pin) : entry["pin"].get<std::string>()) + ": expected " +
                           level(entry["expected"]) + ", seen " + level(entry["read"]);
        // seen_at was stored as seconds in a double. The cast cuts off the fraction, so the added
        // 0.5 keeps a product just under a whole microsecond from losing one.
        if (record.contains("seen_at"))
            line += " at " + Seconds(static_cast<std::uint64_t>(record["seen_at"].get<double>() * 1e6 + 0.5)) + " s";
        line += entry["driven"].is_string() ? " (an input)" : std::string(" (driven ") + level(entry["driven"]) + ")";
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

}  // namespace

int Run(CSession& session)
{
    if (session.options.Has("interactive")) {
        if (&session.in != &std::cin)
            return RunInteractive(session, session.in);
        // The process's own standard input, read so that a stop ends a read that waits.
        CStoppableInput buffer(0);
        std::istream in(&buffer);
        return RunInteractive(session, in);
    }
    const std::string& path = session.options.operands.front();
    // Read and checked before the device is even listed: a faulty script is a usage error
    // whatever is attached.
    const CScript script = ReadScript(path, session.in, session.NetNamesPossible());
    // Nothing has been recorded, reported or opened yet, so this result is written by hand instead
    // of through the closure below.
    if (StopRequested()) {
        session.out.Line("result interrupted while reading the script");
        session.out.Object({{"result", "interrupted"}, {"signal", StopSignalName()}, {"steps", 0}, {"ran", 0}, {"failed", 0}});
        session.out.Message("interrupted by " + StopSignalName() + " while reading the script");
        return StoppedStatus();
    }
    const CPinNamer& names = session.Names();
    script.CheckFor(names);

    CVerbRecording recording(session);
    const std::vector<std::string> marks = script.Marks(names);
    if (!marks.empty())
        recording.UseMarks(marks);
    CJUnitReport junit(session, path == "-" ? "standard input" : path);
    Introduce(session);
    std::size_t next = 0;  // the step to run next, for the testcases of those that never ran
    // From here on the last line is the result, whatever happens.
    int failed = 0;
    std::size_t ran = 0;
    std::optional<ScriptStep> stoppedAt;  // the step a stop cut short or kept from running
    // Called once on each way out after this point. It works on references, so the counts are
    // those of the moment it is called, and each check from next on is reported as skipped.
    const auto result = [&](const char* word) {
        // The result line stands without the time prefix that the steps' lines carry.
        session.out.SetLinePrefix(nullptr);
        // Zero means that the run's clock was never set, as when opening the device failed; the
        // time is then 0 and not the clock's whole reading.
        const std::uint64_t micros = session.runStartMicros == 0 ? 0 : Clock().NowMicros() - session.runStartMicros;
        for (std::size_t i = next; i < script.Size(); ++i)
            if (const ScriptStep step = script.Step(i, names); IsCheck(step))
                junit.Add({"line " + std::to_string(step.line) + ": " + step.text, 0, JUnitCase::Outcome::Skipped,
                           "not run: the run ended before this line", ""});
        junit.Write(static_cast<double>(micros) / 1e6);
        nlohmann::json object = {{"result", word},
                                 {"steps", script.Size()},
                                 {"ran", ran},
                                 {"failed", failed},
                                 {"time", static_cast<double>(micros) / 1e6}};
        std::string where;
        if (stoppedAt) {
            where = " at line " + std::to_string(stoppedAt->line) + " (" + PrintableText(stoppedAt->text) + ")";
            object["signal"] = StopSignalName();
            object["line"] = stoppedAt->line;
            object["command"] = stoppedAt->command;
            object["text"] = stoppedAt->text;
        }
        session.out.Line("result " + std::string(word) + where + ": " + std::to_string(ran) + " of " +
                         std::to_string(script.Size()) + " steps, " + std::to_string(failed) + " failed, " + Seconds(micros) +
                         " s");
        session.out.Object(object);
    };
    try {
        // The channel lives inside the try block, so it is already destroyed when a handler or the
        // code below reports the result.
        CPinChannel channel = session.Open();
        recording.Attach(channel);
        // Set after opening, so that the time the device takes to open does not count in the
        // steps' times.
        session.runStartMicros = Clock().NowMicros();
        session.out.SetLinePrefix([&session] { return "[" + Seconds(Clock().NowMicros() - session.runStartMicros) + "] "; });
        for (std::size_t i = 0; i < script.Size(); ++i) {
            const ScriptStep step = script.Step(i, names);
            if (StopRequested()) {  // every step looks for a stop before it runs
                stoppedAt = step;
                break;
            }
            nlohmann::json record = {{"line", step.line}, {"command", step.command}, {"text", step.text}};
            StepEnd end = StepEnd::Ok;
            const std::string caseName = "line " + std::to_string(step.line) + ": " + step.text;
            const std::uint64_t started = Clock().NowMicros();
            // Moved on before the step runs: a check that ends in a driver error gets its own
            // error case and must not be listed as skipped too.
            next = i + 1;
            if (step.command == "mark")
                recording.Mark();
            try {
                end = RunStep(session, step, channel, path, record);
            } catch (CFtException* raised) {
                // The driver's own text, after the line that met it.
                const std::unique_ptr<CFtException> failure(raised);
                const std::string text = PrintableText(path) + ":" + std::to_string(step.line) + ": " + failure->GetErrorText();
                junit.Add(
                    {caseName, static_cast<double>(Clock().NowMicros() - started) / 1e6, JUnitCase::Outcome::Error, text, text});
                session.out.Message(text);
                // The message is already out, so the exit carries at most the note about the
                // device. The outer CliExit handler catches it and writes the result line.
                throw CliExit{kExitDriverFailed, session.DeviceLeft(*failure) ? kDeviceLeftNote : ""};
            }
            if (end == StepEnd::Stopped) {
                // Undoes the step forward, so that a check cut short is reported as not run. It is
                // not counted in ran either.
                --next;
                stoppedAt = step;
                break;
            }
            if (IsCheck(step)) {
                const std::string differences = Differences(names, record);
                junit.Add({caseName, static_cast<double>(Clock().NowMicros() - started) / 1e6,
                           end == StepEnd::Ok ? JUnitCase::Outcome::Passed : JUnitCase::Outcome::Failed,
                           differences.substr(0, differences.find('\n')), differences});
            }
            // Counts steps that came to an end, failed ones included; one that was stopped or
            // raised an error is not among them.
            ++ran;
            failed += end == StepEnd::Differs ? 1 : 0;
            record["ok"] = end == StepEnd::Ok;
            record["time"] = static_cast<double>(Clock().NowMicros() - session.runStartMicros) / 1e6;
            session.out.Object(record);
            // Only a wait-for that timed out ends the run. After a failed expect, set or toggle
            // the script goes on, and the failures add up.
            if (end == StepEnd::Differs && step.command == "wait-for")
                break;  // what follows would run on a board that is not where the script wants it
        }
        // Inside the try, so that a recording that could not be written gives the result "error"
        // and not "pass".
        recording.Finish();
    } catch (CFtException* raised) {
        // Passed on to the handler that reports it, once the result is out; owned meanwhile.
        std::unique_ptr<CFtException> failure(raised);
        // Driver errors within a step have become a CliExit above; one that gets here was raised
        // outside the steps, for instance while opening.
        result("error");
        throw failure.release();
    } catch (const CliExit&) {
        // Standard output that cannot be written has nothing more to take.
        if (session.out.Writable())
            result("error");
        throw;
    }
    if (stoppedAt) {
        // A stopped run never passes: what came after never ran.
        result("interrupted");
        // The result line and the script's position are given even if steps had failed before the
        // stop: an interruption outranks the failures in the exit status.
        session.out.Message("interrupted by " + StopSignalName() + " at " + PrintableText(path) + ":" +
                            std::to_string(stoppedAt->line));
        return StoppedStatus();
    }
    result(failed == 0 ? "pass" : "fail");
    if (failed > 0) {
        session.out.Message(std::to_string(failed) + (failed > 1 ? " steps" : " step") + " failed");
        return kExitDifference;
    }
    return kExitDone;
}

}  // namespace cli

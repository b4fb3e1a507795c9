// The requests of the interactive mode and the held session: arbitrary bytes cut into lines as
// the holder cuts them, each parsed and run on the simulated chip. Every request is answered
// by exactly one record, every answer line is one JSON object, and nothing throws but what the
// runner reports.
#include "FuzzCheck.h"

#include "cli/LineRunner.h"
#include "driver/VirtualClock.h"
#include "sim/Bench.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CVirtualClock clock;
    const CScopedClock clockScope(clock);
    const auto sim = sim::Bench().Ft232h("Board", "S1").Loopback().Build();
    const CScopedFtDriver driverScope(*sim);

    cli::Options options = cli::ParseOptions({"--json", "run", "-i"});
    std::istringstream requests(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    std::ostringstream err;
    cli::COutput output(out, err, true);
    cli::CSession session(options, output, requests);
    cli::CPinChannel channel = session.OpenDirect();
    cli::CLineRunner runner(session, channel, true);

    int answered = 0;
    std::string line;
    bool tooLong = false;
    while (cli::ReadRequestLine(requests, line, tooLong)) {
        if (tooLong) {
            runner.Refuse("too long");
            ++answered;
            continue;
        }
        const auto step = runner.Parse(line);
        if (!step) {
            // A fault was answered; a blank or comment line was not.
            answered += out.str().find("\"ok\":false") != std::string::npos ? 1 : 0;
        } else if (step->command == "wait" && step->micros > 1'000'000) {
            runner.AnswerWaited(*step);  // long waits only move a virtual clock; not worth the time
            ++answered;
        } else {
            FUZZ_CHECK(runner.Run(*step) != cli::StepEnd::Stopped);
            ++answered;
        }
        // Every line written so far is one object; the last one is this request's record.
        int records = 0;
        std::istringstream lines(out.str());
        for (std::string written; std::getline(lines, written);) {
            const nlohmann::json object = nlohmann::json::parse(written, nullptr, false);
            FUZZ_CHECK(object.is_object());
            records += object.contains("ok") ? 1 : 0;
        }
        FUZZ_CHECK(records == answered);
        out.str("");
        answered = 0;
    }
    runner.Finish(false);
    return 0;
}

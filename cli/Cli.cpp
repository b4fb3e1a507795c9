#include "Cli.h"
#include "PinvaneVersion.h"

#include "Commands.h"
#include "Verbs.h"
#include "driver/FtException.h"
#include "driver/ListedDetails.h"
#include "driver/Notice.h"
#include "driver/table/DriverTable.h"

#include <iostream>
#include <memory>
#include <optional>

namespace cli {

namespace {

// A failed open that the backend knows was refused for access is exit 5; any other failure 1.
int StatusOfFailure(const CFtException& failure)
{
    auto* details = dynamic_cast<IFtOpenDenial*>(&FtDriver());
    if (failure.m_function == "FT_OpenEx" && details != nullptr && details->LastOpenDenied())
        return kExitAccessDenied;
    return kExitDriverFailed;
}

// The verb's run, with every way it can end turned into the exit status, reported once.
int Execute(const Options& options, COutput& output, std::istream& in, IFtDriver* driver)
{
    if (!options.error.empty()) {
        output.Message(PrintableText(options.error));  // it may quote an argument
        output.Hint("Try 'pinvane-cli --help' for more information.");
        return kExitUsage;
    }
    if (options.help) {
        output.Text(options.verb.empty() ? UsageText() : VerbUsageText(options.verb));
        return kExitDone;
    }
    if (options.version) {
        output.Text("pinvane-cli " PINVANE_VERSION_TEXT "\n");
        return kExitDone;
    }

    ChosenDriver chosen;
    if (driver == nullptr) {
        chosen = ChooseDriver(options.driver);
        for (const std::string& note : chosen.notes)
            output.Message(note);
        if (!chosen.error.empty()) {
            output.Message(chosen.error);
            return kExitUsage;
        }
        driver = chosen.driver.get();
    }
    std::optional<CScopedFtDriver> installed;
    if (driver != nullptr)
        installed.emplace(*driver);

    CSession session(options, output, in);
    if (!chosen.name.empty())
        session.driverName = chosen.name;
    try {
        return FindVerb(options.verb)->run(session);
    } catch (CFtException* raised) {
        // Owned at once, so that nothing leaks whatever reporting it does.
        const std::unique_ptr<CFtException> failure(raised);
        output.Message(failure->GetErrorText());
        if (session.DeviceLeft(*failure))
            output.Message(kDeviceLeftNote);
        return StatusOfFailure(*failure);
    }
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err, IFtDriver* driver)
{
    const Options options = ParseOptions(args);
    COutput output(out, err, options.Has("json"));
    // What a backend tells beside a failure (the access hint) is one message after our name.
    const CScopedNoticeSink notices([&output](const std::string& text) { output.Message(text); });
    int status = kExitDone;
    try {
        status = Execute(options, output, in, driver);
        output.Flush();
    } catch (const CliExit& exit) {
        if (!exit.message.empty())
            output.Message(exit.message);
        if (status == kExitDone)
            status = exit.status;
    }
    return status;
}

}  // namespace cli

#include "Cli.h"
#include "PinvaneVersion.h"

#include "Verbs.h"
#include "driver/FtException.h"
#include "driver/ListedDetails.h"
#include "driver/table/DriverTable.h"

#include <iostream>
#include <memory>
#include <optional>

namespace cli {

namespace {

int Dispatch(CSession& session, std::istream& in)
{
    const std::string& verb = session.options.verb;
    if (verb == "detect")
        return Detect(session);
    if (verb == "info")
        return Info(session);
    if (verb == "get")
        return Get(session);
    if (verb == "set")
        return Set(session);
    if (verb == "mon")
        return Mon(session);
    if (verb == "run")
        return Run(session, in);
    return Probe(session);
}

// A failed open that the backend knows was refused for access is exit 5; any other failure 1.
int StatusOfFailure(const CFtException& failure)
{
    auto* details = dynamic_cast<IFtOpenDenial*>(&FtDriver());
    if (failure.m_function == "FT_OpenEx" && details != nullptr && details->LastOpenDenied())
        return kExitAccessDenied;
    return kExitDriverFailed;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err, IFtDriver* driver)
{
    const Options options = ParseOptions(args);
    COutput output(out, err, options.json);
    if (!options.error.empty()) {
        output.Message(PrintableText(options.error));  // it may quote an argument
        err << "Try 'pinvane-cli --help' for more information.\n";
        return kExitUsage;
    }
    if (options.help) {
        out << UsageText();
        return kExitDone;
    }
    if (options.version) {
        out << "pinvane-cli " PINVANE_VERSION_TEXT "\n";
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

    CSession session(options, output);
    if (!chosen.name.empty())
        session.driverName = chosen.name;
    try {
        return Dispatch(session, in);
    } catch (CFtException* raised) {
        // Owned at once, so that nothing leaks whatever reporting it does.
        const std::unique_ptr<CFtException> failure(raised);
        output.Message(failure->GetErrorText());
        return StatusOfFailure(*failure);
    } catch (const CliExit& exit) {
        if (!exit.message.empty())
            output.Message(exit.message);
        return exit.status;
    }
}

}  // namespace cli

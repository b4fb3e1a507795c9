/*
 * Runs requests read line by line from a stream on one open channel, after a hello object that
 * tells whether the channel is held or direct. A refused or unparsed line does not end the loop;
 * end of input, a stop or a driver failure does.
 */
#include "HeldLink.h"
#include "LineRunner.h"
#include "Stop.h"
#include "Verbs.h"

#include "driver/FtException.h"

#include <memory>
#include <optional>

namespace cli {

int RunInteractive(CSession& session, std::istream& in)
{
    CPinChannel channel = session.Open();
    nlohmann::json hello = Hello(session.Device(), session.Port(), channel.Held() != nullptr ? "held" : "direct", channel);
    if (channel.Held() != nullptr)
        hello["pid"] = channel.Held()->HolderPid();
    session.out.Object(hello);
    CLineRunner runner(session, channel, false);
    bool interrupted = false;
    std::optional<int> stoppedAt;  // the line of the request a stop cut short
    std::string line;
    bool tooLong = false;
    int number = 0;
    while (!StopRequested() && ReadRequestLine(in, line, tooLong)) {
        // Counts refused lines too, so the numbers in messages match the input.
        ++number;
        if (tooLong) {
            runner.Refuse("longer than " + std::to_string(kMaxRequestLine - 1) + " bytes");
            continue;
        }
        const auto step = runner.Parse(line);
        if (!step)
            continue;
        try {
            if (runner.Run(*step) == StepEnd::Stopped) {
                interrupted = true;
                stoppedAt = number;
                break;
            }
        } catch (CFtException* raised) {
            // The exception arrives as a pointer; owning it here frees it even though CliExit is
            // thrown below.
            const std::unique_ptr<CFtException> failure(raised);
            session.out.Message("-:" + std::to_string(number) + ": " + failure->GetErrorText());
            throw CliExit{kExitDriverFailed, session.DeviceLeft(*failure) ? kDeviceLeftNote : ""};
        }
    }
    // Catches a stop that came between requests. stoppedAt is then empty, and the message says so.
    interrupted = interrupted || StopRequested();
    // Runs for an interrupted session as well, before its status is replaced.
    const int status = runner.Finish(interrupted);
    if (!interrupted)
        return status;
    session.out.Message("interrupted by " + StopSignalName() +
                        (stoppedAt ? " at -:" + std::to_string(*stoppedAt) : std::string(" while waiting for a request")));
    return StoppedStatus();
}

}  // namespace cli

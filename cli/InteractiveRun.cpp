#include "HeldLink.h"
#include "LineRunner.h"
#include "Stop.h"
#include "Verbs.h"

#include "driver/FtException.h"

#include <memory>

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
    std::string line;
    bool tooLong = false;
    int number = 0;
    while (!StopRequested() && ReadRequestLine(in, line, tooLong)) {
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
                break;
            }
        } catch (CFtException* raised) {
            const std::unique_ptr<CFtException> failure(raised);
            session.out.Message("-:" + std::to_string(number) + ": " + failure->GetErrorText());
            throw CliExit{kExitDriverFailed, session.DeviceLeft(*failure) ? kDeviceLeftNote : ""};
        }
    }
    interrupted = interrupted || StopRequested();
    const int status = runner.Finish(interrupted);
    return interrupted ? StoppedStatus() : status;
}

}  // namespace cli

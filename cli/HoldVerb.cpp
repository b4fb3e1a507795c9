#include "HeldLink.h"
#include "Holder.h"
#include "LineRunner.h"
#include "Stop.h"
#include "Verbs.h"
#include "held/SessionPlace.h"

#include <chrono>
#include <thread>

namespace cli {

namespace {

// The lock of the session, let go (and its file removed) on every way out.
class CLockGuard {
public:
    CLockGuard(held::Handle lock, std::string path) : m_lock(lock), m_path(std::move(path)) {}
    ~CLockGuard() { held::ReleaseLock(m_lock, m_path); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    held::Handle m_lock;
    std::string m_path;
};

// A client that looks whether a holder died takes the lock for a moment; a holder starting
// then tries again for this long before it names the holder it meets.
constexpr auto kLockRetryLimit = std::chrono::milliseconds(500);

}  // namespace

int Hold(CSession& session)
{
    const ListedDevice& device = session.Device();
    const std::string serial = PrintableText(device.serial);
    held::SessionPlace place;
    std::string error;
    if (!held::PlaceOf(device.serial, place, error))
        throw CliExit{kExitDriverFailed, "cannot hold " + (serial.empty() ? PrintableText(device.description) : serial) + ": " +
                                             PrintableText(error)};
    held::Handle lock = held::kNoHandle;
    bool busy = false;
    for (const auto end = std::chrono::steady_clock::now() + kLockRetryLimit;;) {
        lock = held::LockFile(place.lock, busy, error);
        if (lock != held::kNoHandle || !busy || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (lock == held::kNoHandle) {
        if (!busy)
            throw CliExit{kExitDriverFailed, PrintableText(error)};
        const auto pid = held::LockOwner(place.lock);
        throw CliExit{kExitHeld, serial + " is already held by pinvane-cli hold" +
                                     (pid ? " (pid " + std::to_string(*pid) + ")" : std::string()) +
                                     "; pinvane-cli release -d serial:" + serial + " ends it"};
    }
    const CLockGuard guard(lock, place.lock);

    const held::CStopSignals signals(&RequestStop);
    auto channel = std::make_unique<CPinChannel>(device, session.Port(), 0xFFFF);
    const held::Handle listener = held::Listen(place.socket, error);
    if (listener == held::kNoHandle)
        throw CliExit{kExitDriverFailed, PrintableText(error)};
    held::WriteLockOwner(lock, held::ProcessId());
    CHolder holder(session, std::move(channel), listener, place.socket, signals.StopHandle());

    // Ready: one line, so that a script may start it in the background and wait for it.
    const long pid = held::ProcessId();
    session.out.Line("holding \"" + PrintableText(device.description) + "\" serial=" + serial + " pid=" + std::to_string(pid) +
                     " socket=" + PrintableText(place.socket));
    nlohmann::json hello = {
        {"hello", "pinvane-cli"}, {"protocol", kProtocolVersion}, {"mode", "holder"}, {"pid", pid}, {"socket", place.socket}};
    hello["device"] = {{"description", device.description},
                       {"serial", device.serial},
                       {"chip", device.chip.type},
                       {"port", port::KindName(session.Port().kind)}};
    session.out.Object(hello);
    return holder.Serve();
}

int Release(CSession& session)
{
    const ListedDevice& device = session.Device();
    const std::unique_ptr<CHeldLink> link = CHeldLink::Connect(device.serial);
    const nlohmann::json answer = link->Request("release");
    const auto released = answer.find("released");
    if (released == answer.end() || *released != true)
        throw CliExit{kExitDriverFailed, "the session holding " + PrintableText(device.serial) + " did not release it"};
    // The holder closes the connection last, once its files are gone.
    link->WaitForClose(kHolderAnswerLimitMs);
    session.out.Object({{"released", device.serial}, {"pid", link->HolderPid()}});
    return kExitDone;
}

}  // namespace cli

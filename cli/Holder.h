#pragma once
// The serving half of a held session: one open channel, requests from any number of local
// clients, each line in the words of `run` answered as `run -i --json` answers it.
#include "Script.h"
#include "Session.h"
#include "held/Platform.h"

#include <functional>
#include <memory>
#include <string>

namespace cli {

// Limits that keep one client from holding up the others or the holder.
constexpr int kMaxHolderClients = 32;
constexpr std::size_t kMaxPendingAnswers = 256 * 1024;  // a client that does not read is not read from
constexpr int kLinesPerTurn = 16;                       // requests of one client before the next one's
constexpr int kPartialLineLimitMs = 10'000;             // a line begun and not ended is dropped after this

class CHolder {
public:
    // channel is the open device, listener the socket at socketPath (both taken over); the hello
    // names the device and the holder's pid.
    CHolder(CSession& session, std::unique_ptr<CPinChannel> channel, held::Handle listener, std::string socketPath,
            held::Handle stopHandle);
    ~CHolder();
    CHolder(const CHolder&) = delete;
    CHolder& operator=(const CHolder&) = delete;

    // Serves until `release`, a stop signal or a driver failure; closes the device, answers the
    // client that asked for the release, and returns the exit status.
    int Serve();

private:
    struct Client;
    void Accept();
    void Turn(Client& client);
    void HandleLine(Client& client, const std::string& line);
    void ReadAgain(Client& client);
    void OnDevice(Client& client, const ScriptStep& step, const std::function<void()>& action);
    void Collect(Client& client);
    static void Flush(Client& client);
    int WaitLimitMs() const;

    CSession& m_session;
    std::unique_ptr<CPinChannel> m_channel;
    held::Handle m_listener;
    std::string m_socketPath;
    held::Handle m_stop;
    std::vector<std::unique_ptr<Client>> m_clients;
    Client* m_releasedBy = nullptr;
    std::string m_failure;  // the driver failure that ended the session
};

}  // namespace cli

#include "Holder.h"

#include "LineRunner.h"
#include "Stop.h"

#include "driver/Clock.h"
#include "driver/FtException.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace cli {

namespace {

using Steady = std::chrono::steady_clock;

std::string Trimmed(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    // The last such character exists because the first one did: " release\r" has first 1 and last
    // 7, which gives 7 characters.
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// Received bytes that do not end a line; whole lines behind a wait are no half line.
bool HalfLine(const std::string& in) { return !in.empty() && in.find('\n') == std::string::npos; }

}  // namespace

struct CHolder::Client {
    Client(held::Handle socket, CSession& holder, CPinChannel& channel) : socket(socket), options(holder.options)
    {
        // This changes the client's copy of the options: its answers are JSON whatever the holder
        // was started with.
        options.given.erase("numeric");
        options.given["json"] = {""};
        session.Choose(holder.Device(), holder.Board());
        runner = std::make_unique<CLineRunner>(session, channel, true);
    }
    // The client owns its socket, so dropping it from m_clients is what closes the connection.
    ~Client() { held::CloseSocket(socket); }

    held::Handle socket;
    Options options;
    std::ostringstream answers;
    std::ostringstream messages;  // the mismatch lines of run; the answer's objects carry them
    std::istringstream noInput;
    COutput output{answers, messages, true};
    CSession session{options, output, noInput};
    std::unique_ptr<CLineRunner> runner;
    std::string in;         // received, not yet a whole line
    bool skipping = false;  // the rest of a line too long to take
    std::string out;        // answers not yet sent
    bool gone = false;      // the connection has ended; dropped at the end of the turn
    bool closing = false;   // dropped once its answers are sent
    // A wait, or a step that reads until its period passes, done here between the other
    // clients' requests; this client's next lines wait for it.
    std::optional<ScriptStep> waiting;
    Steady::time_point waitEnd;   // the end of the wait; the next read of a polled step
    std::uint64_t pollStart = 0;  // a polled step's start, on the clock seam
    Steady::time_point partialSince;
};

CHolder::CHolder(CSession& session, std::unique_ptr<CPinChannel> channel, held::Handle listener, std::string socketPath,
                 held::Handle stopHandle)
    : m_session(session), m_channel(std::move(channel)), m_listener(listener), m_socketPath(std::move(socketPath)),
      m_stop(stopHandle)
{
}

CHolder::~CHolder()
{
    held::CloseSocket(m_listener);
    // Serve clears m_listener once it has removed the socket file, so the file is removed here
    // only when Serve did not reach its end.
    if (m_listener != held::kNoHandle)
        held::RemoveFile(m_socketPath);
}

int CHolder::WaitLimitMs() const
{
    std::optional<Steady::time_point> next;
    for (const auto& client : m_clients) {
        if (client->waiting)
            next = std::min(next.value_or(client->waitEnd), client->waitEnd);
        if (HalfLine(client->in))
            next = std::min(next.value_or(Steady::time_point::max()),
                            client->partialSince + std::chrono::milliseconds(kPartialLineLimitMs));
    }
    // Without a handle that a signal wakes, look at the stop flag a few times a second.
    int limit = m_stop == held::kNoHandle ? 250 : -1;
    if (next) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - Steady::now()).count();
        const int due = static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
        limit = limit < 0 ? due : std::min(limit, due);
    }
    return limit;
}

void CHolder::Accept()
{
    for (int i = 0; i < 8; ++i) {
        const held::Handle socket = held::Accept(m_listener);
        if (socket == held::kNoHandle)
            return;
        auto client = std::make_unique<Client>(socket, m_session, *m_channel);
        if (static_cast<int>(m_clients.size()) >= kMaxHolderClients) {
            client->out = nlohmann::json({{"ok", false}, {"error", "the session has too many clients"}}).dump() + "\n";
            client->closing = true;
        } else {
            nlohmann::json hello = Hello(m_session.Device(), m_session.Port(), "holder", *m_channel);
            // What the holder would refuse to drive, and why, so that a client refuses it as a
            // command line that opened the device would (a CBUS pin that is not I/O).
            nlohmann::json undrivable = nlohmann::json::object();
            for (const port::PortPin& pin : m_session.Port().pins)
                if (const std::string why = m_channel->WhyNotDriven(pin.bit); !why.empty())
                    undrivable[PinName(pin.bit)] = why;
            hello["undrivable"] = undrivable;
            hello["pid"] = held::ProcessId();
            client->out = hello.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        }
        Flush(*client);
        m_clients.push_back(std::move(client));
    }
}

// Sends until `out` is empty or the socket takes no more; the rest stays in `out`, and Serve then
// polls for room to write. A failed send drops the answers along with the client.
void CHolder::Flush(Client& client)
{
    while (!client.out.empty()) {
        const long n = held::Send(client.socket, client.out.data(), client.out.size());
        if (n == held::kWouldBlock)
            return;
        if (n <= 0) {
            client.gone = true;
            client.out.clear();
            return;
        }
        client.out.erase(0, static_cast<std::size_t>(n));
    }
    if (client.closing)
        client.gone = true;
}

// Needed after each call of the runner that may answer, since Flush sees only `out`. The messages
// are emptied too, or they would grow as long as the connection lasts.
void CHolder::Collect(Client& client)
{
    client.out += client.answers.str();
    client.answers.str("");
    client.messages.str("");
}

void CHolder::OnDevice(Client& client, const ScriptStep& step, const std::function<void()>& action)
{
    try {
        action();
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> failure(raised);
        m_failure = failure->GetErrorText();
        client.output.Object({{"line", step.line}, {"text", step.text}, {"ok", false}, {"error", m_failure}});
    }
}

void CHolder::ReadAgain(Client& client)
{
    const ScriptStep step = *client.waiting;
    bool ended = true;  // a driver failure ends it as well
    OnDevice(client, step, [&] { ended = client.runner->Poll(step, client.pollStart); });
    if (ended) {
        client.waiting.reset();
        return;
    }
    const std::uint64_t elapsed = Clock().NowMicros() - client.pollStart;
    const std::uint64_t left = step.micros > elapsed ? step.micros - elapsed : 0;
    client.waitEnd = Steady::now() + std::chrono::microseconds(std::min(kPollMicros, left));
}

void CHolder::HandleLine(Client& client, const std::string& line)
{
    if (Trimmed(line) == "release") {
        m_releasedBy = &client;
        return;
    }
    const std::optional<ScriptStep> step = client.runner->Parse(line);
    if (step && step->command == "wait") {
        // Waited here without holding up the other clients; the client's next lines wait too.
        client.waiting = step;
        client.waitEnd = Steady::now() + std::chrono::microseconds(step->micros);
    } else if (step && IsPolled(*step)) {
        // Read now, then again between the other clients' requests until it ends.
        client.waiting = step;
        client.pollStart = Clock().NowMicros();
        ReadAgain(client);
    } else if (step) {
        OnDevice(client, *step, [&] { client.runner->Run(*step); });
    }
    Collect(client);
}

void CHolder::Turn(Client& client)
{
    if (client.waiting && Steady::now() >= client.waitEnd) {
        if (IsPolled(*client.waiting)) {
            ReadAgain(client);
        } else {
            client.runner->AnswerWaited(*client.waiting);
            client.waiting.reset();
        }
        Collect(client);
    }
    for (int done = 0;
         done < kLinesPerTurn && !client.waiting && !client.closing && m_releasedBy == nullptr && m_failure.empty();) {
        const std::size_t newline = client.in.find('\n');
        if (newline == std::string::npos) {
            if (client.in.size() >= kMaxRequestLine) {
                if (!client.skipping) {
                    client.runner->Refuse("longer than " + std::to_string(kMaxRequestLine - 1) + " bytes");
                    Collect(client);
                }
                client.skipping = true;
                client.in.clear();
            }
            break;
        }
        const std::string line = client.in.substr(0, newline);
        client.in.erase(0, newline + 1);
        client.partialSince = Steady::now();
        if (client.skipping) {
            client.skipping = false;
            continue;
        }
        HandleLine(client, line);
        ++done;
    }
    if (HalfLine(client.in) && Steady::now() - client.partialSince > std::chrono::milliseconds(kPartialLineLimitMs)) {
        // Half a request left standing: the client is stuck or gone.
        client.runner->Refuse("no end of line within " + std::to_string(kPartialLineLimitMs / 1000) + " s");
        Collect(client);
        client.in.clear();
        client.closing = true;
    }
    Flush(client);
}

int CHolder::Serve()
{
    while (!StopRequested() && m_releasedBy == nullptr && m_failure.empty()) {
        std::vector<held::PollEntry> entries;
        if (m_stop != held::kNoHandle)
            entries.push_back({m_stop, true, false, false, false});
        entries.push_back({m_listener, true, false, false, false});
        for (const auto& client : m_clients) {
            // Bytes not read stay in the socket, which in the end slows the sender instead of
            // filling memory here.
            const bool read = !client->closing && !client->waiting && client->out.size() < kMaxPendingAnswers;
            entries.push_back({client->socket, read, !client->out.empty(), false, false});
        }
        if (!held::Poll(entries, WaitLimitMs()))
            break;
        // The entries stand in the order stop handle, listener, clients, and `at` moves along with
        // m_clients. The list must not change until the loop is done, hence dropping and accepting
        // come after it.
        std::size_t at = m_stop != held::kNoHandle ? 1 : 0;
        const bool incoming = entries[at++].readable;
        for (std::size_t i = 0; i < m_clients.size(); ++i, ++at) {
            Client& client = *m_clients[i];
            if (entries[at].readable && entries[at].wantRead) {
                char buffer[4096];
                const long n = held::Receive(client.socket, buffer, sizeof buffer);
                if (n == 0 || n == held::kBroken) {
                    client.gone = true;
                    continue;
                }
                if (n > 0) {
                    // Only the first byte into an empty buffer starts the clock; a client that
                    // sends a byte now and then does not gain time.
                    if (client.in.empty())
                        client.partialSince = Steady::now();
                    client.in.append(buffer, static_cast<std::size_t>(n));
                }
            }
            Turn(client);
            if (m_releasedBy != nullptr || !m_failure.empty())
                break;
        }
        // The client that asked for the release stays even if its connection is gone, since
        // m_releasedBy points to it and is used below.
        std::erase_if(m_clients, [this](const std::unique_ptr<Client>& c) { return c->gone && c.get() != m_releasedBy; });
        if (incoming && m_releasedBy == nullptr)
            Accept();
    }

    // The end: nobody new gets in, the device is closed (the pins keep their state), and then
    // the client that asked is answered, so that its release returns once the device is free.
    held::RemoveFile(m_socketPath);
    held::CloseSocket(m_listener);
    m_listener = held::kNoHandle;
    // The clients' runners were given this channel, so from here on no line may be run; answers
    // are only sent.
    m_channel.reset();
    for (const auto& client : m_clients)
        Flush(*client);
    if (m_releasedBy != nullptr) {
        m_releasedBy->out += nlohmann::json({{"ok", true}, {"released", true}}).dump() + "\n";
        // A client that does not read its answer delays the end by about two seconds at most.
        const auto end = Steady::now() + std::chrono::seconds(2);
        while (!m_releasedBy->out.empty() && !m_releasedBy->gone && Steady::now() < end) {
            std::vector<held::PollEntry> entries{{m_releasedBy->socket, false, true, false, false}};
            held::Poll(entries, 100);
            Flush(*m_releasedBy);
        }
    }
    // This closes the connections, which is what WaitForClose in Release waits for.
    m_clients.clear();
    if (!m_failure.empty())
        throw CliExit{kExitDriverFailed, m_failure};
    return kExitDone;
}

}  // namespace cli

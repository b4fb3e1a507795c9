/*
 * Talks to the process that holds a device, over a socket carrying one JSON object per line.
 * Attach, IfHeld and Connect each open the socket and take the hello off the stream before
 * anything else, since Request would otherwise read it as part of an answer. Exchange builds on
 * Request and keeps the link's copy of the pins' direction and levels in step with what the holder
 * reports. Incoming lines pass through ReadLine, which keeps surplus bytes in m_pending for the
 * next call. Trouble with a session is thrown as CliExit, while a null link leaves the caller to
 * go on without one.
 */
#include "HeldLink.h"

#include "Devices.h"
#include "ExitStatus.h"
#include "LineRunner.h"
#include "Session.h"
#include "held/SessionPlace.h"

#include <chrono>
#include <thread>

namespace cli {

namespace {

using Steady = std::chrono::steady_clock;

// A holder that has taken its lock listens within moments; a client waits this long for it.
constexpr auto kStartingLimit = std::chrono::seconds(2);
// Checked while no newline has come, so a holder that never ends its line cannot make the buffer
// grow without limit.
constexpr std::size_t kMaxAnswerLine = 1 << 20;

std::string WithPid(const std::optional<long>& pid) { return pid ? " (pid " + std::to_string(*pid) + ")" : ""; }

// A 16-bit mask of the pins from an answer; nothing when it is missing or not one.
std::optional<std::uint16_t> Mask(const nlohmann::json& object, const char* key)
{
    // The type is tested before the value is fetched, as get would throw on a string. 65535
    // passes; 65536, -1 and 1.5 do not.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(it->get<std::uint64_t>());
}

}  // namespace

// The link owns the socket from here on, so a throw from Greet closes it when the unique_ptr
// unwinds.
CHeldLink::CHeldLink(held::Handle socket, std::string serial) : m_socket(socket), m_serial(std::move(serial)) {}

CHeldLink::~CHeldLink() { held::CloseSocket(m_socket); }

std::unique_ptr<CHeldLink> CHeldLink::Attach(const ListedDevice& device, COutput& out, bool required)
{
    held::SessionPlace place;
    std::string error;
    const std::string serial = PrintableText(device.serial);
    // Without a place for its socket and lock no session can exist for this device, so unless one
    // is required the caller gets null.
    if (!held::PlaceOf(device.serial, place, error)) {
        if (required)
            throw CliExit{kExitNoDevice, "no session can hold " + (serial.empty() ? PrintableText(device.description) : serial) +
                                             ": " + PrintableText(error)};
        return nullptr;
    }
    const auto deadline = Steady::now() + kStartingLimit;
    // Each round first tries to connect, then to take the holder's lock. A connection or a free
    // lock settles the matter; a busy lock means a holder that may still be starting, so the round
    // is repeated every 20 ms until the deadline.
    for (;;) {
        held::Reach reach = held::Reach::Failed;
        const held::Handle socket = held::Connect(place.socket, reach, error);
        if (socket != held::kNoHandle) {
            std::unique_ptr<CHeldLink> link(new CHeldLink(socket, device.serial));
            link->Greet(place.lock);
            return link;
        }
        // Nothing listens: a holder is starting, or the last one died and left its files.
        bool busy = false;
        std::string lockError;
        // Getting the lock proves that no holder is alive.
        const held::Handle lock = held::LockFile(place.lock, busy, lockError);
        if (lock != held::kNoHandle) {
            const auto pid = held::LockOwner(place.lock);
            const bool stale = reach == held::Reach::Refused;
            // The socket is removed while the lock is still ours. After the release a new holder
            // could take the lock and listen at the same path, and its live socket would be
            // deleted.
            if (stale)
                held::RemoveFile(place.socket);
            held::ReleaseLock(lock, place.lock);
            if (required)
                throw CliExit{kExitNoDevice, "no session holds " + serial + " (pinvane-cli hold starts one)"};
            // Said just when a dead session left a trace, a refusing socket or a pid; a device
            // without either is opened without a notice.
            if (stale || pid)
                out.Message("the session that held " + serial + WithPid(pid) +
                            " has ended; opening the device directly, which resets its pins");
            return nullptr;
        }
        // The lock failed for some other reason than being held, so waiting would not help.
        if (!busy) {
            if (required)
                throw CliExit{kExitDriverFailed, PrintableText(lockError)};
            return nullptr;
        }
        // Tested after the attempt, so at least one connection is tried however slow the start
        // was.
        if (Steady::now() >= deadline)
            throw CliExit{kExitHeld, serial + " is held by pinvane-cli hold" + WithPid(held::LockOwner(place.lock)) +
                                         ", which does not answer on " + PrintableText(place.socket)};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CHeldLink::Greet(const std::string& lockPath)
{
    const std::string serial = PrintableText(m_serial);
    std::string line;
    nlohmann::json hello;
    // Parsing without exceptions yields a discarded value for bad text. Together with the null
    // left when no line came, the one is_object test below covers both.
    if (ReadLine(line, kHolderAnswerLimitMs))
        hello = nlohmann::json::parse(line, nullptr, false);
    const auto pid = held::LockOwner(lockPath);
    // is_object has to come first: indexing an array by key would throw, while on an object a
    // missing key becomes null and fails the comparison.
    if (!hello.is_object() || hello["hello"] != "pinvane-cli")
        throw CliExit{kExitHeld, "the session holding " + serial + WithPid(pid) + " does not answer"};
    // Compared before the masks are looked at, so that a holder with another protocol is reported
    // as such and not as one that hides its pins.
    if (hello["protocol"] != kProtocolVersion)
        throw CliExit{kExitHeld, "the session holding " + serial + WithPid(pid) + " speaks protocol " + hello["protocol"].dump() +
                                     "; this pinvane-cli speaks " + std::to_string(kProtocolVersion)};
    const auto direction = Mask(hello, "direction");
    const auto driven = Mask(hello, "driven");
    if (!direction || !driven)
        throw CliExit{kExitHeld, "the session holding " + serial + WithPid(pid) + " does not say where the pins are"};
    m_hello = hello;
    m_pid = pid.value_or(0);
    m_direction = *direction;
    m_driven = *driven;
}

// Makes one attempt, without waiting or looking at the lock. Null means that nothing answered; a
// session that answers but fails Greet still throws.
std::unique_ptr<CHeldLink> CHeldLink::IfHeld(const std::string& serial)
{
    held::SessionPlace place;
    std::string error;
    if (!held::PlaceOf(serial, place, error))
        return nullptr;
    held::Reach reach = held::Reach::Failed;
    const held::Handle socket = held::Connect(place.socket, reach, error);
    if (socket == held::kNoHandle)
        return nullptr;
    std::unique_ptr<CHeldLink> link(new CHeldLink(socket, serial));
    link->Greet(place.lock);
    const auto device = link->m_hello.find("device");
    // A hello without a serial yields null here, which differs from any string and is refused too.
    if (device == link->m_hello.end() || !device->is_object() || device->value("serial", nlohmann::json()) != serial)
        throw CliExit{kExitHeld, "the session at " + PrintableText(place.socket) + " holds another device"};
    return link;
}

std::string CHeldLink::WhyNotDriven(int bit) const
{
    const auto undrivable = m_hello.find("undrivable");
    if (undrivable == m_hello.end() || !undrivable->is_object())
        return "";
    const auto why = undrivable->find(PinName(bit));
    return why != undrivable->end() && why->is_string() ? PrintableText(why->get<std::string>()) : "";
}

ListedDevice CHeldLink::Device() const
{
    const auto found = m_hello.find("device");
    // An empty object stands in for a missing description, so the lookups below give empty strings
    // instead of throwing.
    const nlohmann::json device = found != m_hello.end() && found->is_object() ? *found : nlohmann::json::object();
    const auto text = [&](const char* key) {
        const auto it = device.find(key);
        return it != device.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    ListedDevice listed{};
    // Not a position in the driver's list, which was not consulted.
    listed.index = -1;
    listed.description = text("description");
    listed.serial = m_serial;
    // "B" gives 'B'; an empty or longer text falls back to 'A'.
    const std::string letter = text("interface");
    listed.chip = port::ChipInfo{text("chip"), letter.size() == 1 ? letter[0] : 'A', listed.description};
    return listed;
}

// Takes any JSON object as the hello and checks neither protocol nor masks. m_direction and
// m_driven therefore stay 0, so a link from here is no basis for Exchange, which sends differences
// from them.
std::unique_ptr<CHeldLink> CHeldLink::Connect(const std::string& serial)
{
    held::SessionPlace place;
    std::string error;
    if (!held::PlaceOf(serial, place, error))
        throw CliExit{kExitNoDevice, "no session holds " + PrintableText(serial) + ": " + PrintableText(error)};
    held::Reach reach = held::Reach::Failed;
    const held::Handle socket = held::Connect(place.socket, reach, error);
    if (socket == held::kNoHandle)
        throw CliExit{kExitNoDevice, "no session holds " + PrintableText(serial)};
    std::unique_ptr<CHeldLink> link(new CHeldLink(socket, serial));
    std::string line;
    if (link->ReadLine(line, kHolderAnswerLimitMs))
        link->m_hello = nlohmann::json::parse(line, nullptr, false);
    if (!link->m_hello.is_object())
        throw CliExit{kExitHeld, "the session holding " + PrintableText(serial) + " does not answer"};
    link->m_pid = held::LockOwner(place.lock).value_or(0);
    return link;
}

// A session lost in mid-use counts as a driver failure, unlike one that fails its greeting, which
// exits with kExitHeld.
void CHeldLink::Broken(const std::string& why) const
{
    throw CliExit{kExitDriverFailed, "the session holding " + PrintableText(m_serial) + WithPid(m_pid) + " " + why};
}

// False covers the limit, the end of the stream, a failed poll and an overlong line alike. Part of
// a line may then remain in m_pending, which Request uses to word its message.
bool CHeldLink::ReadLine(std::string& line, int limitMs)
{
    const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        // The buffer is searched before the socket is touched, because one receive can bring
        // several lines: after "a\nb\n" the second call returns "b" without waiting.
        const std::size_t newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            return true;
        }
        if (m_pending.size() > kMaxAnswerLine)
            return false;
        // The limit holds for the whole line, however many pieces it comes in. Less than a
        // millisecond left rounds down to 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (left <= 0)
            return false;
        std::vector<held::PollEntry> entries(1);
        entries[0].handle = m_socket;
        entries[0].wantRead = true;
        if (!held::Poll(entries, static_cast<int>(left)))
            return false;
        if (!entries[0].readable)
            continue;
        char buffer[4096];
        const long n = held::Receive(m_socket, buffer, sizeof buffer);
        if (n == held::kWouldBlock)
            continue;
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
    }
}

// The object with "ok" ends the answer whatever its value, so the caller must check it; it is
// returned and not added to others. The time limit starts anew with each line, so a long answer
// may take longer than one limit in all.
nlohmann::json CHeldLink::Request(const std::string& line, std::vector<nlohmann::json>* others)
{
    const std::string text = line + "\n";
    // A send may take part of the text: if 3 of the 4 bytes of "get\n" went out, the next round
    // starts at offset 3.
    for (std::size_t done = 0; done < text.size();) {
        const long n = held::Send(m_socket, text.data() + done, text.size() - done);
        if (n <= 0)
            Broken("has ended");
        done += static_cast<std::size_t>(n);
    }
    for (;;) {
        std::string answer;
        if (!ReadLine(answer, kHolderAnswerLimitMs))
            Broken(m_pending.empty() ? "has ended or did not answer" : "did not answer");
        nlohmann::json object = nlohmann::json::parse(answer, nullptr, false);
        if (!object.is_object())
            Broken("answered what is not JSON");
        if (object.contains("ok"))
            return object;
        if (others != nullptr)
            others->push_back(std::move(object));
    }
}

std::uint16_t CHeldLink::Exchange(std::uint16_t& direction, std::uint16_t& driven)
{
    // Levels count for outputs alone, so a differing driven bit on an input causes no request.
    // Example: the session has direction 0x03 and driven 0x01, and 0x06 is wanted for both. Pin 0
    // goes to "in", pin 1 to "high" because its level differs, and pin 2 to "high" because it was
    // an input.
    const unsigned wantDriven = driven & direction;
    const unsigned knownDriven = m_driven & m_direction;
    std::string pins;
    for (int pin = 0; pin < kPinBits; ++pin) {
        const unsigned bit = 1u << pin;
        const bool wantOut = (direction & bit) != 0;
        const bool knownOut = (m_direction & bit) != 0;
        if (!wantOut && knownOut)
            pins += " " + PinName(pin) + "=in";
        else if (wantOut && (!knownOut || ((wantDriven ^ knownDriven) & bit) != 0))
            pins += " " + PinName(pin) + "=" + ((wantDriven & bit) != 0 ? "high" : "low");  // electrical, whatever a board says
    }
    const std::string request = pins.empty() ? "get" : "set" + pins;
    const nlohmann::json record = Request(request);
    const auto levels = Mask(record, "levels");
    const auto nowDirection = Mask(record, "direction");
    const auto nowDriven = Mask(record, "driven");
    const auto ok = record.find("ok");
    // An answer that claims success but lacks a mask is handled as a refusal, since the state
    // could not be updated from it.
    if (ok == record.end() || *ok != true || !levels || !nowDirection || !nowDriven) {
        // Nothing changed: the pins stay as the session has them.
        direction = m_direction;
        driven = m_driven;
        const auto error = record.find("error");
        if (error == record.end() || !error->is_string())
            Broken("refused " + request);
        // The holder refuses what the command line would have (a CBUS pin that is not I/O): the
        // same usage error, without the holder's own line number.
        std::string why = error->get<std::string>();
        // "-:3: no such pin" becomes "no such pin"; the search starts at 2 to pass the leading
        // "-:".
        if (why.starts_with("-:") && why.find(": ", 2) != std::string::npos)
            why.erase(0, why.find(": ", 2) + 2);
        throw CliExit{kExitUsage, "the session holding " + PrintableText(m_serial) + WithPid(m_pid) + " refused " + request +
                                      ": " + PrintableText(why)};
    }
    // The holder's report is adopted, not the request, so the caller and the next comparison start
    // from what the session says it has.
    m_direction = direction = *nowDirection;
    m_driven = driven = *nowDriven;
    return *levels;
}

bool CHeldLink::WaitForClose(int limitMs)
{
    std::string line;
    // Lines still arriving are dropped, and each one starts the limit again.
    while (ReadLine(line, limitMs)) {
    }
    // ReadLine gives up at the end of the stream and when the limit has passed; tell which.
    std::vector<held::PollEntry> entries(1);
    entries[0].handle = m_socket;
    entries[0].wantRead = true;
    // Polls without waiting: an open but idle connection is not readable, while a closed one is
    // and then yields no byte.
    if (!held::Poll(entries, 0) || !entries[0].readable)
        return false;
    char byte = 0;
    return held::Receive(m_socket, &byte, 1) <= 0;
}

}  // namespace cli

#pragma once
// A client of the held session: the connection to the holder of a device, its hello, and the
// pins' exchange as requests in the words of `run`.
#include "Devices.h"
#include "Output.h"
#include "held/Platform.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace cli {

// How long a client waits for the holder's answer before it gives up on the session.
constexpr int kHolderAnswerLimitMs = 10'000;

class CHeldLink {
public:
    // The session that holds the device, or null when none does and required is false. A
    // holder that died leaves a stale socket: it is removed, and a one-line notice says that
    // the device is opened directly, which resets its pins. CliExit when a session holds the
    // device but does not answer (naming its process), or none does and required is true.
    static std::unique_ptr<CHeldLink> Attach(const ListedDevice& device, COutput& out, bool required);
    // The session of the device with this serial number when one answers; null otherwise (the
    // caller lists the devices, and Attach tells what it finds).
    static std::unique_ptr<CHeldLink> IfHeld(const std::string& serial);
    // The device as the session's hello describes it.
    ListedDevice Device() const;

    // A connection to the holder of the device with this serial number; CliExit(4) when none.
    static std::unique_ptr<CHeldLink> Connect(const std::string& serial);

    ~CHeldLink();
    CHeldLink(const CHeldLink&) = delete;
    CHeldLink& operator=(const CHeldLink&) = delete;

    // One request; its record (the answer's last object) back. Every object of the answer goes
    // to others when given. CliExit(1) when the session ends or does not answer in time.
    nlohmann::json Request(const std::string& line, std::vector<nlohmann::json>* others = nullptr);

    // The pins to direction and driven: only what differs from the session's state is sent (a
    // get when nothing does); both become the session's state, and the levels read come back.
    std::uint16_t Exchange(std::uint16_t& direction, std::uint16_t& driven);

    const nlohmann::json& Hello() const { return m_hello; }
    // Why the holder will not drive the pin (its hello says), or empty.
    std::string WhyNotDriven(int bit) const;
    long HolderPid() const { return m_pid; }
    std::uint16_t Direction() const { return m_direction; }
    std::uint16_t Driven() const { return m_driven; }

    // Waits until the holder closes the connection (it does so when it has ended); false when
    // it did not within the limit.
    bool WaitForClose(int limitMs);

private:
    CHeldLink(held::Handle socket, std::string serial);
    // Reads and checks the hello; CliExit(7) naming the holder when it is missing or not ours.
    void Greet(const std::string& lockPath);
    bool ReadLine(std::string& line, int limitMs);
    [[noreturn]] void Broken(const std::string& why) const;

    held::Handle m_socket;
    std::string m_serial;
    std::string m_pending;
    nlohmann::json m_hello;
    long m_pid = 0;
    std::uint16_t m_direction = 0;
    std::uint16_t m_driven = 0;
};

}  // namespace cli

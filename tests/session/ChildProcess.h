#pragma once
// A program started with pipes on its three streams, for tests that drive pinvane-cli as a
// harness does: a line in, an answer out, while its input stays open. POSIX only.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The next line from the descriptor, without its end, read through pending (what came after
// the last line); nothing at the end or when no line came within the limit.
std::optional<std::string> ReadLineFrom(int fd, std::string& pending, std::chrono::milliseconds limit);

class CChildProcess {
public:
    explicit CChildProcess(const std::vector<std::string>& argv);
    ~CChildProcess();  // kills and reaps the program if it still runs
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    void Send(const std::string& text);
    void CloseInput();
    // The next line of standard output without its end; nothing when the output ended or no
    // line came within the limit (a bound for a broken program, not a measurement).
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The rest of standard error, once the program has ended.
    std::string ReadErrors();
    // The exit status, or 128 + the signal that ended it.
    int Wait();
    void Signal(int signal);
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_pending;
    std::optional<int> m_status;
};

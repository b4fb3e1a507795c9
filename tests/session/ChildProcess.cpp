/*
 * Runs a program with its standard streams on pipes, so that a test can write to it and read its
 * answers a line at a time. Output read past one line waits in m_pending for the next ReadLine.
 * The first Wait stores m_status, which also tells the destructor that no process is left to kill.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Pipe(int fds[2])
{
    // Close-on-exec keeps these ends out of children started later; a stray copy of a write end
    // would keep its reader from seeing the end. The copies dup2 makes do not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
}

}  // namespace

CChildProcess::CChildProcess(const std::vector<std::string>& argv)
{
    int in[2], out[2], err[2];
    Pipe(in);
    Pipe(out);
    Pipe(err);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held out[1] or err[1], reads of those pipes would never reach their end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    std::signal(SIGPIPE, SIG_IGN);  // a program that has ended must not end the test
}

CChildProcess::~CChildProcess()
{
    if (!m_status) {
        kill(m_pid, SIGKILL);
        Wait();
    }
    for (const int fd : {m_in, m_out, m_err})
        if (fd >= 0)
            close(fd);
}

void CChildProcess::Send(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(m_in, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

void CChildProcess::CloseInput()
{
    if (m_in >= 0)
        close(m_in);
    m_in = -1;
}

std::optional<std::string> ReadLineFrom(int fd, std::string& pending, std::chrono::milliseconds limit)
{
    // One deadline for the whole line: pieces that trickle in do not extend it.
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // An unfinished last line stays in pending and is not returned.
        if (n <= 0)
            return std::nullopt;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> CChildProcess::ReadLine(std::chrono::milliseconds limit)
{
    return ReadLineFrom(m_out, m_pending, limit);
}

std::string CChildProcess::ReadErrors()
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(m_err, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

int CChildProcess::Wait()
{
    // A process can be reaped only once, so later calls return the stored status.
    if (!m_status) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Exit code 3 gives 3; SIGTERM (15) gives 143.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *m_status;
}

void CChildProcess::Signal(int signal) { kill(m_pid, signal); }

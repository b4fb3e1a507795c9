// The stop on POSIX: the handlers note the signal and write a byte to a pipe, and a read waits
// on its input and that pipe together, so no signal is lost between a check and a read.
#include "Stop.h"
#include "StopPlatform.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace cli {

namespace {

int g_wake[2] = {-1, -1};

void WriteWakeByte()
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wake[1], &byte, 1);  // a full pipe wakes as well
    errno = saved;
}

extern "C" void OnStopSignal(int signal)
{
    g_stopSignal = signal;
    WriteWakeByte();
}

bool MakeWakePipe()
{
    if (g_wake[0] >= 0)
        return true;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    g_wake[0] = fds[0];
    g_wake[1] = fds[1];
    return true;
}

}  // namespace

void InstallStopHandlers()
{
    MakeWakePipe();
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Other calls go on after the handler (a write to a slow pipe, a sleep); only waiting for
    // input has to end, and poll is never restarted.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGHUP, SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
    // A closed pipe is then a write that fails with EPIPE: the program finishes its files.
    std::signal(SIGPIPE, SIG_IGN);
}

void WakeReaders()
{
    if (MakeWakePipe())
        WriteWakeByte();
}

int OpenInput(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

void CloseInput(int fd) { ::close(fd); }

int CloseStandardOutput() { return ::close(STDOUT_FILENO) == 0 || errno == EINTR ? 0 : errno; }

long ReadInput(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        if (StopRequested()) {
            errno = EINTR;
            return -1;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        if (::poll(fds, g_wake[0] >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            // Bytes of a stop that was since cleared; the check above sees any new one.
            char bytes[16];
            while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
            }
        }
        if (fds[0].revents == 0)
            continue;
        const ssize_t got = ::read(fd, buffer, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return static_cast<long>(got);
    }
}

}  // namespace cli

/*
 * Carries a signal into Qt's event loop through a pipe, because a handler may call only
 * async-signal-safe functions. The pipe is shared by the whole process, so only one object may
 * exist at a time. The constructor has the pipe and its notifier ready before it installs the
 * handlers.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};  // SIGHUP: the terminal or the ssh session went away

extern "C" void WriteSignalByte(int)
{
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);  // full pipe: one byte is enough
    errno = saved;
}

}  // namespace

CQuitOnSignal::CQuitOnSignal()
{
    if (::pipe(g_pipe) != 0)
        return;
    // Without O_NONBLOCK a full pipe would block the handler, and the draining loop would hang
    // once the pipe was empty.
    for (const int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        // Ends every running event loop, a message box's included, and any started after.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

CQuitOnSignal::~CQuitOnSignal()
{
    if (g_pipe[0] < 0)
        return;
    // Comes before the pipe is closed, so no later signal writes to a closed descriptor.
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_pipe) {
        ::close(fd);
        fd = -1;
    }
}

#else

CQuitOnSignal::CQuitOnSignal() = default;
CQuitOnSignal::~CQuitOnSignal() = default;

#endif

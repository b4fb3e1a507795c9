// The stop on Windows: Ctrl+C (SIGINT) and SIGTERM note the signal; reads are plain reads.
#include "Stop.h"
#include "StopPlatform.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace cli {

namespace {

extern "C" void OnStopSignal(int signal)
{
    g_stopSignal = signal;
    std::signal(signal, OnStopSignal);  // the handler is reset to the default at each signal
}

}  // namespace

void InstallStopHandlers()
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

void WakeReaders() {}

int OpenInput(const char* path) { return ::_open(path, _O_RDONLY | _O_BINARY); }

void CloseInput(int fd) { ::_close(fd); }

int CloseStandardOutput() { return ::_close(1) == 0 ? 0 : errno; }

long ReadInput(int fd, char* buffer, std::size_t size)
{
    if (StopRequested()) {
        errno = EINTR;
        return -1;
    }
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return ::_read(fd, buffer, chunk);
}

}  // namespace cli

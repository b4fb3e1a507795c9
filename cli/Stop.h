#pragma once
// SIGINT, SIGTERM and SIGHUP ask the program to stop: a hold, a toggle sequence, a watch or a
// script ends at its next step, so that the device is closed and files are finished as on any
// other way out. Reading input waits for a stop too, so that a read that blocks (a terminal, an
// idle pipe) ends on one.
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

namespace cli {

// Also makes a write to a pipe nobody reads fail (EPIPE) instead of ending the program.
void InstallStopHandlers();
bool StopRequested();
void RequestStop(int signal);  // as the signal would; for tests and other handlers
void RequestStop();            // as SIGTERM would
void ClearStop();

// The signal that asked (0: none), its name ("SIGINT"), and the exit status of what it cut
// short: 128 + its number.
int StopSignal();
std::string StopSignalName();
int StoppedStatus();

// Sleeps on the clock seam in short steps; false when a stop came first. A period too long for
// the clock lasts until a stop.
bool WaitMicros(std::uint64_t micros);
// Sleeps until a stop comes.
void WaitForStop();

// A file to read from (-1 with errno set when it cannot be opened), and a read from it that
// returns on a stop: the bytes read, 0 at its end, -1 with errno set on an error, and -1 with
// errno EINTR when a stop came first.
int OpenInput(const char* path);
void CloseInput(int fd);
long ReadInput(int fd, char* buffer, std::size_t size);
// A stream buffer over a descriptor read with ReadInput: its end comes at the input's end, at a
// read error (Error() then says which) and at a stop.
class CStoppableInput final : public std::streambuf {
public:
    explicit CStoppableInput(int fd) : m_fd(fd) {}
    int Error() const { return m_error; }

protected:
    int_type underflow() override;

private:
    int m_fd;
    int m_error = 0;
    char m_buffer[4096];
};

// Closes standard output's descriptor, where a delayed write error shows last; 0 or the errno.
int CloseStandardOutput();

}  // namespace cli

#pragma once
// What a held session needs of the system: a private folder, a lock file naming its owner,
// local stream sockets and a wait on several of them. One file per platform implements it
// (PlatformPosix.cpp, PlatformWindows.cpp); nothing here prints.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace held {

using Handle = std::intptr_t;
constexpr Handle kNoHandle = -1;

// This user's folder of sessions, made when missing (mode 0700 where modes exist) and checked:
// a directory, not a link, owned by this user, open to nobody else. Empty, with why, otherwise.
std::string SessionFolder(std::string& error);
// The same folder when it is already there and passes the same checks, looked up without making
// anything; empty otherwise.
std::string ExistingSessionFolder();
std::string JoinPath(const std::string& folder, const std::string& name);

// An exclusive lock on the file at path, made when missing; kNoHandle with busy set when
// another process holds it, or with error set when it cannot be had.
Handle LockFile(const std::string& path, bool& busy, std::string& error);
// Writes the owner's process id into the locked file.
void WriteLockOwner(Handle lock, long pid);
// The process id in a lock file, if it holds one.
std::optional<long> LockOwner(const std::string& path);
// Whether another process (or another opening of the file) holds the lock on the file at path;
// false when the file is missing. Makes nothing; the lock is tried for a moment only.
bool LockHeld(const std::string& path);
// Removes the file and lets the lock go.
void ReleaseLock(Handle lock, const std::string& path);
long ProcessId();

// A listening local stream socket at path, open to this user only; kNoHandle with error.
Handle Listen(const std::string& path, std::string& error);
// A waiting connection, or kNoHandle when none waits. Accepted sockets do not block.
Handle Accept(Handle listener);

enum class Reach { Connected, Missing, Refused, Failed };
// A connection to the socket at path (blocking); kNoHandle and why when there is none: the
// file is missing, nothing listens on it (a stale socket), or another fault (error).
Handle Connect(const std::string& path, Reach& reach, std::string& error);

// Bytes moved (> 0); 0 at the end of the stream; kWouldBlock when a socket that does not block
// has nothing to give or take now; kBroken on a fault.
constexpr long kWouldBlock = -1;
constexpr long kBroken = -2;
long Send(Handle socket, const char* data, std::size_t size);
long Receive(Handle socket, char* data, std::size_t size);
void CloseSocket(Handle socket);
void RemoveFile(const std::string& path);

struct PollEntry {
    Handle handle = kNoHandle;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false;  // also set at the end of the stream and on a fault
    bool writable = false;
};
// Waits until an entry is ready or timeoutMs pass (-1: no limit); false on a fault.
bool Poll(std::vector<PollEntry>& entries, int timeoutMs);

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break, closing the console on Windows) while a
// holder serves: each calls onStop (from the signal handler: it may only set a flag) and,
// where the platform has one, makes StopHandle() readable so that Poll wakes. The previous
// handling comes back when the scope ends.
class CStopSignals {
public:
    explicit CStopSignals(void (*onStop)());
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;
    // kNoHandle where the platform has none: the caller then wakes now and then to look.
    Handle StopHandle() const;

private:
    struct Saved;
    Saved* m_saved;
};

}  // namespace held

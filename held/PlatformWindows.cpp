// Windows: AF_UNIX stream sockets of Winsock (Windows 10 1803 and later), a lock file locked
// with LockFileEx, and the folder of sessions under the user's local application data.
#include "Platform.h"

#include "PlatformCommon.h"

// Winsock before windows.h, and afunix.h after both: the order matters.
#include <winsock2.h>

#include <windows.h>

#include <afunix.h>

#include <cstdlib>
#include <cstring>

namespace held {

namespace {

// The static is initialised once, even with several threads calling, and keeps the result: a
// failed start is not tried again.
bool StartWinsock()
{
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Takes codes of both GetLastError and WSAGetLastError, and gives the number without a system
// text.
std::string Why(const std::string& what, int error) { return what + " (error " + std::to_string(error) + ")"; }

bool Folder(const std::string& path, std::string& error, bool make)
{
    // Makes one level only, so a parent has to be made before its child. A name that already
    // exists is judged by the attributes below.
    if (make && CreateDirectoryA(path.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = Why("cannot make " + path, static_cast<int>(GetLastError()));
        return false;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A junction or a directory link carries the directory attribute too, so the reparse point
    // needs its own test. A missing folder, when none is to be made, also ends here.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = path + " is not a directory";
        return false;
    }
    return true;
}

// Every socket comes from here, so Winsock has been started before any other socket call needs it.
SOCKET NewSocket(std::string& error)
{
    if (!StartWinsock()) {
        error = "Winsock did not start";
        return INVALID_SOCKET;
    }
    const SOCKET s = socket(AF_UNIX, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        error = Why("this system has no local sockets (AF_UNIX)", WSAGetLastError());
    return s;
}

}  // namespace

namespace {

std::string FindFolder(std::string& error, bool make)
{
    // The user's own profile folder, which other users cannot open.
    const char* local = std::getenv("LOCALAPPDATA");
    if (local == nullptr || local[0] == '\0') {
        error = "LOCALAPPDATA is not set";
        return {};
    }
    const std::string pinvane = JoinPath(local, "pinvane");
    const std::string sessions = JoinPath(pinvane, "sessions");
    // The order matters: sessions lies inside pinvane, and the || stops at the first fault, whose
    // text stays in error.
    if (!Folder(pinvane, error, make) || !Folder(sessions, error, make))
        return {};
    return sessions;
}

}  // namespace

std::string SessionFolder(std::string& error) { return FindFolder(error, true); }

std::string ExistingSessionFolder()
{
    std::string error;
    return FindFolder(error, false);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // Windows takes either slash as a separator, so neither is doubled.
    return !folder.empty() && (folder.back() == '\\' || folder.back() == '/') ? folder + name : folder + "\\" + name;
}

Handle LockFile(const std::string& path, bool& busy, std::string& error)
{
    busy = false;
    // Sharing lets others open the file to read the id or try the lock while it is held.
    // FILE_SHARE_DELETE is needed by ReleaseLock, which deletes the file while this handle is
    // still open. OPEN_ALWAYS keeps the content of an existing file.
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Why("cannot open " + path, static_cast<int>(GetLastError()));
        return kNoHandle;
    }
    OVERLAPPED at{};
    // Locks one byte at offset 0, the offset coming from the zeroed OVERLAPPED. A range may lie
    // past the end of the file, so a new, empty file can be locked as well. The flag makes a held
    // lock fail at once instead of waiting.
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
        // Read before CloseHandle, which may change the last error.
        const DWORD why = GetLastError();
        CloseHandle(file);
        if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING)
            busy = true;
        else
            error = Why("cannot lock " + path, static_cast<int>(why));
        return kNoHandle;
    }
    return reinterpret_cast<Handle>(file);
}

void WriteLockOwner(Handle lock, long pid)
{
    // The lock covers the first byte only, so that others may read the id after it: the file
    // holds one space, then the id.
    const HANDLE file = reinterpret_cast<HANDLE>(lock);
    // For id 4321 the file holds " 4321" and a line end; the space fills the locked byte.
    const std::string text = " " + std::to_string(pid) + "\r\n";
    // Back to the start and cut there, so nothing of an earlier id remains. The write may cover
    // the locked byte because it goes through the handle that holds the lock.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::optional<long> LockOwner(const std::string& path)
{
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Zeroed, with at most 31 bytes read, so the text always ends in a null.
    char text[32] = {};
    DWORD got = 0;
    OVERLAPPED at{};
    // Locks bind reads on Windows: a read that touched byte 0 would fail while a holder is there.
    // From offset 1 the example above reads as "4321" and a line end, and PidOf stops after the
    // digits.
    at.Offset = 1;
    const BOOL read = ReadFile(file, text, sizeof text - 1, &got, &at);
    CloseHandle(file);
    if (read == 0 || got == 0)
        return std::nullopt;
    return PidOf(text);
}

bool LockHeld(const std::string& path)
{
    // OPEN_EXISTING, so asking about a session never creates its lock file.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // A shared lock of the holder's byte for a moment: refused only while a holder keeps its own.
    OVERLAPPED at{};
    // Without the exclusive flag this asks for a shared lock, which several askers can have at
    // once. It has to name the same byte as LockFile, or the two would never meet.
    const bool taken = LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
    const DWORD why = GetLastError();
    // Let go explicitly, because the system may take its time to drop a lock left to CloseHandle.
    if (taken)
        UnlockFileEx(file, 0, 1, 0, &at);
    CloseHandle(file);
    // Only a lock conflict means a holder; any other fault counts as not held.
    return !taken && (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING);
}

void ReleaseLock(Handle lock, const std::string& path)
{
    // Deletion is asked for while the lock is still ours, so it cannot hit a file that a later
    // owner has locked.
    DeleteFileA(path.c_str());
    CloseHandle(reinterpret_cast<HANDLE>(lock));
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

Handle Listen(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    if (!FillAddress(path, address, AF_UNIX, error))
        return kNoHandle;
    const SOCKET s = NewSocket(error);
    if (s == INVALID_SOCKET)
        return kNoHandle;
    DeleteFileA(path.c_str());  // a stale socket of a holder that died; the caller holds the lock
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0) {
        error = Why("cannot listen on " + path, WSAGetLastError());
        closesocket(s);
        return kNoHandle;
    }
    // Poll may report a connection that is gone by the time Accept runs; a listener that does not
    // block returns then instead of hanging.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return static_cast<Handle>(s);
}

Handle Accept(Handle listener)
{
    // An empty queue and a fault both give kNoHandle.
    const SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return kNoHandle;
    // Send and Receive can report kWouldBlock only on a socket that does not block.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return static_cast<Handle>(s);
}

Handle Connect(const std::string& path, Reach& reach, std::string& error)
{
    sockaddr_un address{};
    reach = Reach::Failed;
    if (!FillAddress(path, address, AF_UNIX, error))
        return kNoHandle;
    // The missing file is found by looking first, since the error of connect is sorted below only
    // into refused and failed.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        reach = Reach::Missing;
        error = "no socket at " + path;
        return kNoHandle;
    }
    const SOCKET s = NewSocket(error);
    if (s == INVALID_SOCKET)
        return kNoHandle;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        reach = Reach::Connected;
        return static_cast<Handle>(s);
    }
    // Read before closesocket, which may replace the error.
    const int why = WSAGetLastError();
    closesocket(s);
    reach = why == WSAECONNREFUSED ? Reach::Refused : Reach::Failed;
    error = Why("cannot connect to " + path, why);
    return kNoHandle;
}

long Send(Handle socket, const char* data, std::size_t size)
{
    // A peer that has closed gives an error code here, not a signal, so no flag is needed. The
    // count may be less than size, and the caller sends the rest.
    const int n = ::send(static_cast<SOCKET>(socket), data, static_cast<int>(size), 0);
    if (n >= 0)
        return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kBroken;
}

long Receive(Handle socket, char* data, std::size_t size)
{
    const int n = ::recv(static_cast<SOCKET>(socket), data, static_cast<int>(size), 0);
    if (n >= 0)
        return n;
    return WSAGetLastError() == WSAEWOULDBLOCK ? kWouldBlock : kBroken;
}

void CloseSocket(Handle socket)
{
    if (socket != kNoHandle)
        closesocket(static_cast<SOCKET>(socket));
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

bool Poll(std::vector<PollEntry>& entries, int timeoutMs)
{
    std::vector<WSAPOLLFD> fds;
    // Keeps the order of entries, so one index serves both when the results are copied back.
    for (const PollEntry& e : entries)
        fds.push_back({static_cast<SOCKET>(e.handle),
                       static_cast<SHORT>((e.wantRead ? POLLRDNORM : 0) | (e.wantWrite ? POLLWRNORM : 0)), 0});
    // WSAPoll refuses an empty array, so with nothing to watch the wait is a plain sleep, without
    // end for a negative timeout.
    if (fds.empty()) {
        Sleep(timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
        return true;
    }
    if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs) == SOCKET_ERROR)
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Hang-ups and faults count as readable so that the caller goes on to Receive and learns
        // of them there.
        entries[i].readable = (fds[i].revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) != 0;
        entries[i].writable = (fds[i].revents & (POLLWRNORM | POLLERR)) != 0;
    }
    return true;
}

namespace {

void (*g_onStop)() = nullptr;

// The system calls this on a thread of its own, so onStop runs beside the serving code rather than
// interrupting it. TRUE says the event is handled, which keeps the default handler from ending the
// process on Ctrl+C.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    if (g_onStop != nullptr)
        g_onStop();
    return TRUE;
}

}  // namespace

// Empty because console handlers form a list: adding and removing ours leaves the others as they
// were, with nothing to remember. m_saved stays null.
struct CStopSignals::Saved {};

CStopSignals::CStopSignals(void (*onStop)()) : m_saved(nullptr)
{
    // The callback is set before the handler is registered, so an event that comes at once finds
    // it.
    g_onStop = onStop;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

CStopSignals::~CStopSignals()
{
    // Unregistered first, so that later events no longer come here when the callback is cleared.
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_onStop = nullptr;
}

// Nothing wakes Poll when a stop comes, so a caller waiting without a limit would notice its flag
// only after some socket became ready.
Handle CStopSignals::StopHandle() const { return kNoHandle; }

}  // namespace held

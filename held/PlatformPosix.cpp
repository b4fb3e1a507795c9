/*
 * Builds the held session's system calls on flock, AF_UNIX sockets, poll and signals. LockFile
 * decides who owns a session, and the lock lives as long as its descriptor, so it also ends with
 * the process. Listen relies on that lock, because it removes whatever lies at the socket path
 * before binding. Listening and accepted sockets do not block and are driven through Poll, while a
 * socket from Connect blocks. CStopSignals shares its pipe and callback with the signal handler
 * through globals, so only one may exist at a time; its read end can wait in the same Poll as the
 * sockets.
 */
#include "Platform.h"

#include "PlatformCommon.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace held {

namespace {

std::string Why(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// A folder of ours, private: made 0700 when missing (if make), refused when anything else is there.
bool PrivateFolder(const std::string& path, std::string& error, bool make = true)
{
    // EEXIST is no fault yet: whatever already has the name is judged by the checks below.
    if (make && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = Why("cannot make " + path, errno);
        return false;
    }
    struct stat st {};
    // lstat does not follow a link, so a link to a directory fails the directory test instead of
    // passing as its target.
    if (lstat(path.c_str(), &st) != 0) {
        error = Why("cannot look at " + path, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = path + " is not a directory";
        return false;
    }
    if (st.st_uid != geteuid()) {
        error = path + " belongs to another user";
        return false;
    }
    // Any permission bit for group or others refuses the folder: 0750 & 077 leaves 050, 0700
    // leaves 0. This matters for a folder that was already there, since mkdir's mode applies only
    // to a new one.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        error = path + " is open to other users (mode " + mode + ")";
        return false;
    }
    return true;
}

// Only absolute values of the two variables count, so the folder never depends on the working
// directory. With neither set, user id 1000 gets /tmp/pinvane-1000.
std::string FolderPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return JoinPath(runtime, "pinvane");
    // No runtime folder (an ssh login, cron): a folder of this user's own in the temporary
    // folder, which the checks refuse when someone else made it first.
    const char* tmp = std::getenv("TMPDIR");
    const std::string parent = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    return JoinPath(parent, "pinvane-" + std::to_string(geteuid()));
}

}  // namespace

std::string SessionFolder(std::string& error)
{
    const std::string folder = FolderPath();
    return PrivateFolder(folder, error) ? folder : std::string();
}

std::string ExistingSessionFolder()
{
    const std::string folder = FolderPath();
    std::string error;
    return PrivateFolder(folder, error, false) ? folder : std::string();
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder would give a path at the root, "/name", so callers test for an empty folder
    // first.
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

Handle LockFile(const std::string& path, bool& busy, std::string& error)
{
    busy = false;
    for (;;) {
        // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and with it
        // the lock. O_NOFOLLOW makes the open fail when the last part of the path is a link.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = Why("cannot open " + path, errno);
            return kNoHandle;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Kept before close, which may change errno.
            const int why = errno;
            close(fd);
            if (why == EWOULDBLOCK) {
                busy = true;
            } else {
                error = Why("cannot lock " + path, why);
            }
            return kNoHandle;
        }
        // The owner before us may have removed the file between our open and our lock: the lock
        // counts only while the path still names the file we locked.
        struct stat locked {};
        struct stat named {};
        // Device and inode together identify a file. If we locked inode 10 after its owner
        // unlinked it, another process could create inode 11 under the same path and lock that,
        // and both would believe they own the session. A mismatch, or a path that is gone, starts
        // over with a fresh open.
        if (fstat(fd, &locked) == 0 && stat(path.c_str(), &named) == 0 && locked.st_ino == named.st_ino &&
            locked.st_dev == named.st_dev)
            return fd;
        close(fd);
    }
}

void WriteLockOwner(Handle lock, long pid)
{
    // The file is emptied first so that nothing of a longer, earlier id remains. A failed write is
    // ignored: ownership rests on the lock, and the id only tells who has it.
    const std::string text = std::to_string(pid) + "\n";
    if (ftruncate(static_cast<int>(lock), 0) == 0)
        (void)!pwrite(static_cast<int>(lock), text.data(), text.size(), 0);
}

std::optional<long> LockOwner(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    // Zeroed and read one byte short, so the text always ends in the null that PidOf needs.
    char text[32] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return std::nullopt;
    return PidOf(text);
}

bool LockHeld(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A shared lock for a moment: refused only while a holder keeps its exclusive one.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Closing also drops the shared lock if it was granted.
    close(fd);
    return held;
}

void ReleaseLock(Handle lock, const std::string& path)
{
    // The name goes while the lock is still ours. Closing first would let another process lock the
    // file in between, and the unlink would then remove that process's lock file.
    unlink(path.c_str());
    close(static_cast<int>(lock));
}

long ProcessId() { return static_cast<long>(getpid()); }

Handle Listen(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    if (!FillAddress(path, address, AF_UNIX, error))
        return kNoHandle;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = Why("cannot make a socket", errno);
        return kNoHandle;
    }
    unlink(path.c_str());  // a stale socket of a holder that died; the caller holds the lock
    // Made 0600 from the start, not after: the folder is private as well.
    const mode_t previous = umask(0177);
    // bind creates the socket file, and 0777 without the bits of 0177 is 0600. The umask belongs
    // to the whole process, so it is put back right after.
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int why = errno;
    umask(previous);
    if (bound != 0 || listen(fd, 16) != 0) {
        // A fault of bind was kept in why before the umask call; a fault of listen is still in
        // errno.
        error = Why("cannot listen on " + path, bound != 0 ? why : errno);
        close(fd);
        return kNoHandle;
    }
    chmod(path.c_str(), 0600);
    return fd;
}

Handle Accept(Handle listener)
{
    for (;;) {
        // A call cut short by a signal is repeated. Any other fault also gives kNoHandle, so the
        // caller cannot tell it from an empty queue.
        const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0 || errno != EINTR)
            return fd >= 0 ? fd : kNoHandle;
    }
}

Handle Connect(const std::string& path, Reach& reach, std::string& error)
{
    sockaddr_un address{};
    // Set first, so that the returns before the connection is tried report a fault.
    reach = Reach::Failed;
    if (!FillAddress(path, address, AF_UNIX, error))
        return kNoHandle;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = Why("cannot make a socket", errno);
        return kNoHandle;
    }
    int done = 0;
    while ((done = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 && errno == EINTR) {
    }
    if (done == 0) {
        reach = Reach::Connected;
        return fd;
    }
    const int why = errno;
    close(fd);
    reach = why == ENOENT ? Reach::Missing : why == ECONNREFUSED ? Reach::Refused : Reach::Failed;
    error = Why("cannot connect to " + path, why);
    return kNoHandle;
}

long Send(Handle socket, const char* data, std::size_t size)
{
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and by
        // default end the process; with it the call fails and becomes kBroken. Fewer bytes than
        // size may be taken, and the caller sends the rest.
        const ssize_t n = ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kBroken;
    }
}

long Receive(Handle socket, char* data, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::recv(static_cast<int>(socket), data, size, 0);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kBroken;
    }
}

void CloseSocket(Handle socket)
{
    if (socket != kNoHandle)
        close(static_cast<int>(socket));
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

bool Poll(std::vector<PollEntry>& entries, int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.reserve(entries.size());
    // fds keeps the order of entries, so one index serves both below. poll skips a negative
    // descriptor, so an entry with kNoHandle never becomes ready.
    for (const PollEntry& e : entries)
        fds.push_back(
            {static_cast<int>(e.handle), static_cast<short>((e.wantRead ? POLLIN : 0) | (e.wantWrite ? POLLOUT : 0)), 0});
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    // A signal is no fault: the caller gets true and can look at its stop flag. The ready flags
    // then keep the values they had on entry.
    if (ready < 0)
        return errno == EINTR;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Hang-ups and faults count as readable so that the caller goes on to Receive, which
        // reports them.
        entries[i].readable = (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        entries[i].writable = (fds[i].revents & (POLLOUT | POLLERR)) != 0;
    }
    return true;
}

namespace {

// Globals, because a signal handler is given no context of its own.
int g_stopPipe[2] = {-1, -1};
void (*g_onStop)() = nullptr;

// May interrupt any code, so besides the callback it only calls write, which is allowed in a
// handler, and restores errno for the code it interrupted. The pipe does not block: if it is full,
// a byte is already waiting and Poll wakes anyway.
extern "C" void OnHolderSignal(int)
{
    const int saved = errno;
    if (g_onStop != nullptr)
        g_onStop();
    const char byte = 1;
    (void)!write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// The order here is also the index into Saved::previous.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

struct CStopSignals::Saved {
    struct sigaction previous[3];
};

CStopSignals::CStopSignals(void (*onStop)()) : m_saved(new Saved{})
{
    // Pipe and callback are ready before the first handler is installed, so a signal that comes at
    // once finds both. Without a pipe the callback still runs, and StopHandle gives kNoHandle.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_stopPipe[0] = g_stopPipe[1] = -1;
    g_onStop = onStop;
    // The flags stay zero, without SA_RESTART, so system calls may return EINTR, which the loops
    // above handle.
    struct sigaction action {};
    action.sa_handler = OnHolderSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &m_saved->previous[i]);
}

CStopSignals::~CStopSignals()
{
    // The old handlers return before the pipe closes; otherwise a late signal could write into a
    // descriptor number already used for something else.
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &m_saved->previous[i], nullptr);
    for (int& fd : g_stopPipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    g_onStop = nullptr;
    delete m_saved;
}

Handle CStopSignals::StopHandle() const { return g_stopPipe[0]; }

}  // namespace held

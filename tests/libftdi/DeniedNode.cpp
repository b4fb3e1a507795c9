// Interposes open() for the whole test program: the executable comes first in symbol lookup, so
// libusb's opens reach this and go on to the next definition (umockdev's, then the C library's).
#undef _FORTIFY_SOURCE
#include "DeniedNode.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

char g_denied[128];
std::atomic<bool> g_denying{false};

bool Denied(const char* path) { return g_denying.load() && path != nullptr && std::strcmp(path, g_denied) == 0; }

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void DenyDeviceNode(const std::string& node)
{
    g_denying = false;
    std::strncpy(g_denied, node.c_str(), sizeof g_denied - 1);
    g_denying = !node.empty();
}

extern "C" {

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // O_TMPFILE includes O_DIRECTORY's bit, so a plain directory open must not count as one.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (Denied(path)) {
        errno = EACCES;
        return -1;
    }
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    if (Denied(path)) {
        errno = EACCES;
        return -1;
    }
    static const auto next = Next<int (*)(const char*, int)>("__open_2");
    return next(path, flags);
}

}  // extern "C"

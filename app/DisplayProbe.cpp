/*
 * Finds out from the environment whether a display server answers, by connecting to it and closing
 * the connection at once. DisplayProblem decides which of X and Wayland count, tries X first and
 * is content with the first that can be reached. The helpers turn a display's name into a local
 * socket or a loopback port. Failing to create the local socket or to look up localhost counts as
 * reachable. On Apple systems and those that are not Unix nothing is probed and the result is
 * empty.
 */
#include "DisplayProbe.h"

#if defined(__unix__) && !defined(__APPLE__)
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#endif

namespace {

#if defined(__unix__) && !defined(__APPLE__)

// Turns null into an empty string, so an unset variable and an empty one are the same to the
// callers.
std::string Value(const EnvLookup& env, const char* name)
{
    const char* value = env(name);
    return value != nullptr ? value : "";
}

// Connects to a local socket; abstract names start with '@'.
bool ConnectsLocal(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name that fills sun_path is refused too, which leaves room for the terminating zero.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    // An abstract name has its '@' replaced by a zero byte and no terminator counted, as a
    // trailing zero would be part of the name. A file path counts its terminator, already there
    // from the zeroed address: "/tmp/.X11-unix/X0" is 17 characters and adds 18 to the offset.
    if (path[0] == '@')
        address.sun_path[0] = '\0';
    else
        length += 1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;  // cannot tell: let Qt try
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return connected;
}

bool ConnectsLoopback(int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo("localhost", std::to_string(port).c_str(), &hints, &found) != 0)
        return true;
    bool connected = false;
    // The name may resolve to both IPv6 and IPv4 addresses, and a server may listen on just one,
    // so they are tried until one accepts.
    for (addrinfo* a = found; a != nullptr && !connected; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

// An X display "[host]:number[.screen]": the local socket of that number, or the loopback
// port for "localhost" (as ssh forwards it). A remote host is not probed: Xlib's own attempt
// is the one that counts there.
bool XDisplayReachable(const std::string& display)
{
    // The last colon is the separator, since an IPv6 host has colons of its own: "::1:10.0" gives
    // host "::1" and number "10", hence port 6010.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string host = display.substr(0, colon);
    if (const std::size_t slash = host.find('/'); slash != std::string::npos)
        host = host.substr(slash + 1);  // "unix/:0", "tcp/host:0"
    const std::string rest = display.substr(colon + 1);
    const std::string number = rest.substr(0, rest.find('.'));
    // Digits only, and five at most, keep std::stoi below from throwing.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
        return false;
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + number;
        return ConnectsLocal("@" + path) || ConnectsLocal(path);
    }
    if (host == "localhost" || host == "127.0.0.1" || host == "::1")
        return ConnectsLoopback(6000 + std::stoi(number));
    return true;
}

bool WaylandReachable(const EnvLookup& env, const std::string& name)
{
    // An absolute name is the socket's path itself; another is looked for in XDG_RUNTIME_DIR and
    // counts as unreachable without it.
    if (name[0] == '/')
        return ConnectsLocal(name);
    const std::string runtime = Value(env, "XDG_RUNTIME_DIR");
    return !runtime.empty() && ConnectsLocal(runtime + "/" + name);
}

#endif

}  // namespace

std::string DisplayProblem(const EnvLookup& env)
{
#if defined(__unix__) && !defined(__APPLE__)
    const std::string platform = Value(env, "QT_QPA_PLATFORM");
    const std::string x = Value(env, "DISPLAY");
    const std::string wayland = Value(env, "WAYLAND_DISPLAY");
    const bool wantsX = platform.empty() || platform.starts_with("xcb");
    const bool wantsWayland = platform.empty() || platform.starts_with("wayland");
    if (!wantsX && !wantsWayland)
        return {};  // offscreen, vnc, eglfs...: no display server to reach
    const bool namedX = wantsX && !x.empty();
    const bool namedWayland = wantsWayland && !wayland.empty();
    // A platform the user chose is the one that failed: name it, and only its variable.
    if (!namedX && !namedWayland) {
        if (platform.empty())
            return "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
        // A named platform wants just one of the two here, so wantsX alone picks the variable.
        return "no display for QT_QPA_PLATFORM=" + platform + " (" + (wantsX ? "DISPLAY" : "WAYLAND_DISPLAY") + " is unset)";
    }
    if (namedX && XDisplayReachable(x))
        return {};
    if (namedWayland && WaylandReachable(env, wayland))
        return {};
    // Lists what was tried: with no platform set, DISPLAY ":5" and WAYLAND_DISPLAY "wayland-0"
    // give "DISPLAY=:5, WAYLAND_DISPLAY=wayland-0".
    std::string named = platform.empty() ? "" : "QT_QPA_PLATFORM=" + platform;
    if (namedX)
        named += (named.empty() ? "" : ", ") + std::string("DISPLAY=") + x;
    if (namedWayland)
        named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return "cannot open the display (" + named + ")";
#else
    (void)env;
    return {};
#endif
}

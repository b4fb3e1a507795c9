#pragma once
// What both platforms' halves share: a socket path into its address, and the id in a lock file.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace held {

// Fills a sockaddr_un (whichever header declares it) with the path; false, with why, when the
// path does not fit.
template <typename Address>
bool FillAddress(const std::string& path, Address& address, int family, std::string& error)
{
    address = {};
    address.sun_family = static_cast<decltype(address.sun_family)>(family);
    if (path.size() >= sizeof address.sun_path) {
        error = "the socket path " + path + " is longer than " + std::to_string(sizeof address.sun_path - 1) + " bytes";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The process id at the start of text, if it is one.
inline std::optional<long> PidOf(const char* text)
{
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0)
        return std::nullopt;
    return pid;
}

}  // namespace held

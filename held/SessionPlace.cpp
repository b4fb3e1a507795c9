/*
 * Turns a device's serial number into the paths of its session's socket and lock file, and tells
 * which process holds that session. PlaceOf makes the session folder when it is missing, while
 * HolderOf only looks. Both build the paths the same way, so they always mean the same files.
 */
#include "SessionPlace.h"

#include "Platform.h"

#include <cstdio>

namespace held {

std::string FileNameOf(const std::string& serial)
{
    std::string name;
    for (const char c : serial) {
        // A percent sign is escaped too, so two serials never give the same text. A leading dot is
        // escaped as well: ".." becomes "%2E.".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                           (c == '.' && !name.empty());
        if (plain) {
            name += c;
        } else {
            char escaped[4];
            // The cast keeps bytes above 0x7F at two digits, so the escape fits its four chars.
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            name += escaped;
        }
    }
    return name;
}

namespace {

SessionPlace PlaceIn(const std::string& folder, const std::string& serial)
{
    const std::string stem = JoinPath(folder, FileNameOf(serial));
    return {stem + ".sock", stem + ".lock"};
}

}  // namespace

bool PlaceOf(const std::string& serial, SessionPlace& place, std::string& error)
{
    if (serial.empty()) {
        error = "the device has no serial number, which names its session";
        return false;
    }
    const std::string folder = SessionFolder(error);
    if (folder.empty())
        return false;
    place = PlaceIn(folder, serial);
    return true;
}

std::optional<long> HolderOf(const std::string& serial)
{
    if (serial.empty())
        return std::nullopt;
    const std::string folder = ExistingSessionFolder();
    if (folder.empty())
        return std::nullopt;
    const std::string lock = PlaceIn(folder, serial).lock;
    if (!LockHeld(lock))
        return std::nullopt;
    // 0 means held by a process whose id could not be read; nullopt means no holder was found.
    return LockOwner(lock).value_or(0);
}

}  // namespace held

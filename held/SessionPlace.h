#pragma once
// Where the session that holds a device lives: a socket and a lock file in this user's
// folder of sessions, both named by the device's serial number.
#include <optional>
#include <string>

namespace held {

struct SessionPlace {
    std::string socket;  // where the holder listens
    std::string lock;    // locked by the holder for as long as it runs; holds its process id
};

// The serial number as a file name: letters, digits, '.', '_' and '-' as they are, every other
// byte as %XX, so that no serial can name a path elsewhere.
std::string FileNameOf(const std::string& serial);

// The place of the device with this serial number; false with why when the folder cannot be
// had or the device has no serial number to name it by.
bool PlaceOf(const std::string& serial, SessionPlace& place, std::string& error);

// Whether a session holds the device with this serial number now (its holder keeps the lock):
// the holder's process id, 0 while it has not written it yet; nothing when none holds it or
// the folder is missing or not safe. Looked up in the files alone, making and changing nothing.
std::optional<long> HolderOf(const std::string& serial);

}  // namespace held

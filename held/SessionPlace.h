#pragma once
// Where the session that holds a device lives: a socket and a lock file in this user's
// folder of sessions, both named by the device's serial number.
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

}  // namespace held

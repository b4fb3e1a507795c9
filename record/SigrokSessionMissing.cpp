// A build without libzip (the Windows cross-build: Debian has no libzip for MinGW) writes no
// .sr files, and says so.
#include "CaptureFile.h"

bool CCaptureFile::WritesSigrokSessions() { return false; }

std::unique_ptr<CCaptureFile> CreateSigrokSession(const std::string& path, const CaptureHeader&, std::string& error)
{
    error = path + ": this build writes no .sr files (it was built without libzip); name it FILE.vcd";
    return nullptr;
}

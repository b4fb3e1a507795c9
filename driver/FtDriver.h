#pragma once
// The one seam to the device driver: the eleven driver calls this program makes, one virtual
// function each, with the vendor library's arguments and its status as the result.
// Backends (the simulated chip, libftdi1, the vendor library) implement it; the process has
// one current driver, chosen at start-up.
#include "FtTypes.h"

class IFtDriver {
public:
    virtual ~IFtDriver() = default;

    // name: a text, or with FT_OPEN_BY_LOCATION a location id passed as a number.
    virtual FT_STATUS FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle) = 0;
    virtual FT_STATUS FT_Close(FT_HANDLE handle) = 0;
    virtual FT_STATUS FT_ResetDevice(FT_HANDLE handle) = 0;
    virtual FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) = 0;
    virtual FT_STATUS FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode) = 0;
    virtual FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) = 0;
    virtual FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written) = 0;
    virtual FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read) = 0;
    virtual FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued) = 0;
    // first: a count's address, or an index passed as a number; second: a 64-byte text buffer, a
    // 32-bit location id's (with FT_OPEN_BY_LOCATION), or null.
    virtual FT_STATUS FT_ListDevices(void* first, void* second, std::uint32_t flags) = 0;
};

// The current driver. Until one is installed it is a driver that sees no device.
IFtDriver& FtDriver();

// Installs a driver (not owned; null goes back to the no-device driver) and returns the previous one.
IFtDriver* SetFtDriver(IFtDriver* driver);

// Installs a driver for one scope, as tests do.
class CScopedFtDriver {
public:
    explicit CScopedFtDriver(IFtDriver& driver) : m_previous(SetFtDriver(&driver)) {}
    ~CScopedFtDriver() { SetFtDriver(m_previous); }
    CScopedFtDriver(const CScopedFtDriver&) = delete;
    CScopedFtDriver& operator=(const CScopedFtDriver&) = delete;

private:
    IFtDriver* m_previous;
};

/*
 * Holds the process's current driver in a plain pointer that is never null, since a built-in
 * driver without devices stands in until another is installed. Callers can therefore use
 * FtDriver() without a test and get an ordinary failing status. The pointer has no lock, so
 * drivers should be changed while no other thread is using them.
 */
#include "FtDriver.h"

#include <cstring>

namespace {

// What the process talks to before a backend is chosen: no device is attached.
class CNoDeviceDriver final : public IFtDriver {
public:
    FT_STATUS FT_OpenEx(const void*, std::uint32_t, FT_HANDLE*) override { return FT_DEVICE_NOT_FOUND; }
    FT_STATUS FT_Close(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_ResetDevice(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE, std::uint8_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetBitMode(FT_HANDLE, std::uint8_t, std::uint8_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_Purge(FT_HANDLE, std::uint32_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetTimeouts(FT_HANDLE, std::uint32_t, std::uint32_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_Write(FT_HANDLE, const void*, std::uint32_t, std::uint32_t*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_Read(FT_HANDLE, void*, std::uint32_t, std::uint32_t*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_GetQueueStatus(FT_HANDLE, std::uint32_t*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_ListDevices(void* first, void*, std::uint32_t flags) override
    {
        // Counting succeeds with 0, so listing devices gives an empty list instead of an
        // exception. Other requests find no device.
        if (flags == FT_LIST_NUMBER_ONLY && first != nullptr) {
            const std::uint32_t none = 0;
            std::memcpy(first, &none, sizeof none);
            return FT_OK;
        }
        return FT_DEVICE_NOT_FOUND;
    }
};

CNoDeviceDriver g_noDevice;
IFtDriver* g_current = &g_noDevice;

}  // namespace

IFtDriver& FtDriver() { return *g_current; }

IFtDriver* SetFtDriver(IFtDriver* driver)
{
    IFtDriver* previous = g_current;
    g_current = driver != nullptr ? driver : &g_noDevice;
    // The built-in driver is reported as null, which SetFtDriver accepts as its own argument, so
    // CScopedFtDriver can restore either case.
    return previous == &g_noDevice ? nullptr : previous;
}

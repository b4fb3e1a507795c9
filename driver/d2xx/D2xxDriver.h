#pragma once
// The vendor's D2XX library as the program's driver: every call goes to the library's own
// function, resolved when the library was loaded.
#include "D2xxApi.h"
#include "D2xxLibrary.h"
#include "driver/FtDriver.h"
#include "driver/PortAccess.h"

#include <memory>
#include <set>

namespace d2xx {

// The eleven resolved functions.
struct Functions {
    OpenExFn openEx;
    CloseFn close;
    ResetDeviceFn resetDevice;
    SetLatencyTimerFn setLatencyTimer;
    SetBitModeFn setBitMode;
    PurgeFn purge;
    SetTimeoutsFn setTimeouts;
    WriteFn write;
    ReadFn read;
    GetQueueStatusFn getQueueStatus;
    ListDevicesFn listDevices;
};

// Why the functions could not be bound, and which one it was.
struct BindFailure {
    enum Kind { kNone, kMissing, kNameElsewhere };
    Kind kind = kNone;
    const FunctionEntry* function = nullptr;
};

// Resolves all eleven functions, or none: the first one the library lacks or whose exported
// name leads elsewhere than its ordinal, or kNone.
BindFailure ResolveFunctions(const CD2xxLibrary& library, Functions& functions);

}  // namespace d2xx

// FT_GetBitMode and FT_ReadEE are looked up by name when the library is loaded; a library
// without one still serves, and only what needs it fails, with FT_NOT_SUPPORTED naming it.
class CD2xxDriver final : public IFtDriver, public IFtPortAccess {
public:
    // Keeps the library loaded for as long as the driver lives.
    CD2xxDriver(std::unique_ptr<d2xx::CD2xxLibrary> library, const d2xx::Functions& functions);

    FT_STATUS FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;
    FT_STATUS FT_ResetDevice(FT_HANDLE handle) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) override;
    FT_STATUS FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read) override;
    FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued) override;
    FT_STATUS FT_ListDevices(void* first, void* second, std::uint32_t flags) override;
    FT_STATUS FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins) override;
    FT_STATUS ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image) override;

private:
    // The library is not trusted to survive a handle it never gave out or has already closed
    // (the channel's closed value, a second close): such handles stop here.
    bool Knows(FT_HANDLE handle) const { return m_open.count(handle) != 0; }

    std::unique_ptr<d2xx::CD2xxLibrary> m_library;
    d2xx::Functions m_fn;
    d2xx::GetBitModeFn m_getBitMode = nullptr;
    d2xx::ReadEeFn m_readEe = nullptr;
    std::set<FT_HANDLE> m_open;
};

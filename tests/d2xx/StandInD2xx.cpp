// A stand-in for the vendor's D2XX library, for the tests: the eleven functions over the simulated
// chip of the default scenario, exported under their names (Linux) or by ordinal only (Windows),
// as the vendor's library exports them, and the pin read and word-wise EEPROM read by name. It
// is loaded through the platform's real loader.
//
// A test hands the library its own clock, so that the simulated chip and the program share one
// time (a virtual one in the tests) as a chip and its host share real time.
//
// It is stricter than the program may count on from the vendor's library, so the tests see the
// driver's guards at work: it counts handles it never gave out instead of trusting them, and a
// failing open overwrites the caller's handle storage.
#include "driver/Clock.h"
#include "driver/PortAccess.h"
#include "driver/d2xx/D2xxApi.h"
#include "sim/CreateDriver.h"

#include <memory>
#include <set>
#include <type_traits>
#include <vector>

namespace {

struct CStandIn {
    std::unique_ptr<IFtDriver> chip = sim::CreateDriver("");
    std::set<FT_HANDLE> issued;
    std::uint32_t foreignHandles = 0;

    bool Issued(FT_HANDLE handle)
    {
        if (issued.count(handle) != 0)
            return true;
        ++foreignHandles;
        return false;
    }
};

CStandIn& StandIn()
{
    static CStandIn standIn;
    return standIn;
}

}  // namespace

using d2xx::DWORD;
using d2xx::UCHAR;

extern "C" {

FT_STATUS PINVANE_D2XX_API FT_OpenEx(const void* name, DWORD flags, FT_HANDLE* handle)
{
    FT_HANDLE opened = nullptr;
    const FT_STATUS status = StandIn().chip->FT_OpenEx(name, flags, &opened);
    if (status == FT_OK)
        StandIn().issued.insert(opened);
    *handle = status == FT_OK ? opened : nullptr;
    return status;
}

FT_STATUS PINVANE_D2XX_API FT_Close(FT_HANDLE handle)
{
    if (!StandIn().Issued(handle))
        return FT_INVALID_HANDLE;
    const FT_STATUS status = StandIn().chip->FT_Close(handle);
    if (status == FT_OK)
        StandIn().issued.erase(handle);
    return status;
}

FT_STATUS PINVANE_D2XX_API FT_ResetDevice(FT_HANDLE handle)
{
    return StandIn().Issued(handle) ? StandIn().chip->FT_ResetDevice(handle) : FT_INVALID_HANDLE;
}

FT_STATUS PINVANE_D2XX_API FT_SetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs)
{
    return StandIn().Issued(handle) ? StandIn().chip->FT_SetLatencyTimer(handle, latencyMs) : FT_INVALID_HANDLE;
}

FT_STATUS PINVANE_D2XX_API FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode)
{
    return StandIn().Issued(handle) ? StandIn().chip->FT_SetBitMode(handle, mask, mode) : FT_INVALID_HANDLE;
}

FT_STATUS PINVANE_D2XX_API FT_Purge(FT_HANDLE handle, DWORD mask)
{
    return StandIn().Issued(handle) ? StandIn().chip->FT_Purge(handle, mask) : FT_INVALID_HANDLE;
}

FT_STATUS PINVANE_D2XX_API FT_SetTimeouts(FT_HANDLE handle, DWORD readMs, DWORD writeMs)
{
    return StandIn().Issued(handle) ? StandIn().chip->FT_SetTimeouts(handle, readMs, writeMs) : FT_INVALID_HANDLE;
}

FT_STATUS PINVANE_D2XX_API FT_Write(FT_HANDLE handle, const void* buffer, DWORD length, DWORD* written)
{
    return StandIn().Issued(handle) ? StandIn().chip->FT_Write(handle, buffer, length, written) : FT_INVALID_HANDLE;
}

FT_STATUS PINVANE_D2XX_API FT_Read(FT_HANDLE handle, void* buffer, DWORD length, DWORD* read)
{
    return StandIn().Issued(handle) ? StandIn().chip->FT_Read(handle, buffer, length, read) : FT_INVALID_HANDLE;
}

FT_STATUS PINVANE_D2XX_API FT_GetQueueStatus(FT_HANDLE handle, DWORD* queued)
{
    return StandIn().Issued(handle) ? StandIn().chip->FT_GetQueueStatus(handle, queued) : FT_INVALID_HANDLE;
}

FT_STATUS PINVANE_D2XX_API FT_ListDevices(void* first, void* second, DWORD flags)
{
    return StandIn().chip->FT_ListDevices(first, second, flags);
}

FT_STATUS PINVANE_D2XX_API FT_GetBitMode(FT_HANDLE handle, UCHAR* pins)
{
    if (!StandIn().Issued(handle))
        return FT_INVALID_HANDLE;
    return dynamic_cast<IFtPortAccess&>(*StandIn().chip).FT_GetBitMode(handle, pins);
}

// One word of the EEPROM; a smaller EEPROM than the offset wraps round, as serial EEPROMs do.
FT_STATUS PINVANE_D2XX_API FT_ReadEE(FT_HANDLE handle, DWORD wordOffset, std::uint16_t* value)
{
    if (!StandIn().Issued(handle))
        return FT_INVALID_HANDLE;
    std::vector<std::uint8_t> image;
    if (const FT_STATUS status = dynamic_cast<IFtPortAccess&>(*StandIn().chip).ReadEeprom(handle, image); status != FT_OK)
        return status;
    if (value == nullptr)
        return FT_INVALID_PARAMETER;
    const std::size_t words = image.size() / 2;
    if (words == 0)
        return FT_EEPROM_NOT_PRESENT;
    const std::size_t at = 2 * (wordOffset % words);
    *value = static_cast<std::uint16_t>(image[at] | (image[at + 1] << 8));
    return FT_OK;
}

// For the tests: how many calls came with a handle this library never gave out or had closed.
std::uint32_t PinvaneStandInForeignHandles() { return StandIn().foreignHandles; }

// For the tests: the clock the simulated chip runs on (not owned; null for the steady clock).
void PinvaneStandInUseClock(IClock* clock) { SetClock(clock); }

}  // extern "C"

// The exports must have exactly the types the program binds them to.
static_assert(std::is_same_v<decltype(&FT_OpenEx), d2xx::OpenExFn>);
static_assert(std::is_same_v<decltype(&FT_Close), d2xx::CloseFn>);
static_assert(std::is_same_v<decltype(&FT_ResetDevice), d2xx::ResetDeviceFn>);
static_assert(std::is_same_v<decltype(&FT_SetLatencyTimer), d2xx::SetLatencyTimerFn>);
static_assert(std::is_same_v<decltype(&FT_SetBitMode), d2xx::SetBitModeFn>);
static_assert(std::is_same_v<decltype(&FT_Purge), d2xx::PurgeFn>);
static_assert(std::is_same_v<decltype(&FT_SetTimeouts), d2xx::SetTimeoutsFn>);
static_assert(std::is_same_v<decltype(&FT_Write), d2xx::WriteFn>);
static_assert(std::is_same_v<decltype(&FT_Read), d2xx::ReadFn>);
static_assert(std::is_same_v<decltype(&FT_GetQueueStatus), d2xx::GetQueueStatusFn>);
static_assert(std::is_same_v<decltype(&FT_ListDevices), d2xx::ListDevicesFn>);
static_assert(std::is_same_v<decltype(&FT_GetBitMode), d2xx::GetBitModeFn>);
static_assert(std::is_same_v<decltype(&FT_ReadEE), d2xx::ReadEeFn>);

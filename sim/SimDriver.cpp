/*
 * Answers the vendor driver's calls from a list of simulated devices, in the time of the shared
 * clock. A call first goes through Enter, which charges its cost, applies the faults due by then
 * and lets an injected driver fault end it; calls on a handle go on through EnterHandle to the
 * open entry and the device's own faults. Open entries remember the chip's unplug count, which is
 * how a handle dies when its chip is pulled. FT_Read and FT_Write then work on the device's port
 * and sleep on the clock until they are done, time out or lose the device.
 */
#include "SimDriver.h"

#include "CallCost.h"
#include "driver/Clock.h"
#include "driver/ListingWatch.h"

#include <algorithm>
#include <cstring>

namespace sim {

CSimDriver::CSimDriver() : m_startMicros(Clock().NowMicros()) {}

// The list owns the device, and the returned reference stays good as the list grows, since only
// the pointers move. The order of adding fixes the locations.
CSimDevice& CSimDriver::AddDevice(std::unique_ptr<CSimDevice> device)
{
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

// Finds unplugged devices too, unlike FT_OpenEx. With equal descriptions the first one added wins;
// null when none matches.
CSimDevice* CSimDriver::FindDevice(std::string_view description)
{
    for (auto& device : m_devices) {
        if (device->Description() == description)
            return device.get();
    }
    return nullptr;
}

// Counts over all devices, plugged or not, so a location does not shift when another device is
// unplugged. Locations start at 1; 0 means the device is not in the list.
std::uint32_t CSimDriver::LocationOf(const CSimDevice& device) const
{
    for (std::size_t k = 0; k < m_devices.size(); ++k)
        if (m_devices[k].get() == &device)
            return static_cast<std::uint32_t>(k + 1);
    return 0;
}

std::vector<CSimDevice*> CSimDriver::Listed()
{
    std::vector<CSimDevice*> listed;
    for (auto& device : m_devices) {
        if (device->IsPlugged())
            listed.push_back(device.get());
    }
    return listed;
}

FT_STATUS CSimDriver::Enter(std::string_view function, std::uint64_t costMicros, CCallTime& now)
{
    // The cost is spent before the faults are applied, so a fault that falls due during the call
    // already affects it.
    Clock().Spend(costMicros);
    // Every device gets its turn, not just the one called, because plug events also change what is
    // listed and what can be opened.
    for (auto& device : m_devices)
        device->ApplyTimedFaults(now);
    return m_faults.Enter(function);
}

// Sets `open` for the caller to use when the result is FT_OK. The checks run from the driver's
// faults to the handle, then the unplug count, then the device's faults, so a call on an unknown
// or dead handle does not reach the device's faults.
FT_STATUS CSimDriver::EnterHandle(FT_HANDLE handle, std::string_view function, std::uint64_t costMicros, OpenHandle*& open,
                                  CCallTime& now)
{
    if (const FT_STATUS status = Enter(function, costMicros, now); status != FT_OK)
        return status;
    const auto found = m_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == m_handles.end())
        return FT_INVALID_HANDLE;
    open = &found->second;
    // Replugging does not lower the count: a handle opened at count 0 fails from the unplug that
    // makes it 1 onwards, even once the chip is back.
    if (open->unplugs != open->device->Unplugs())
        return FT_IO_ERROR;
    return open->device->Faults().Enter(function);
}

FT_STATUS CSimDriver::FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle)
{
    CCallTime now(Clock());
    if (const FT_STATUS status = Enter("FT_OpenEx", kUsbCallMicros, now); status != FT_OK)
        return status;
    if (handle == nullptr ||
        (flags != FT_OPEN_BY_DESCRIPTION && flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_LOCATION))
        return FT_INVALID_PARAMETER;
    // A null name with FT_OPEN_BY_LOCATION is simply location 0, which the range check below turns
    // into FT_DEVICE_NOT_FOUND.
    if (name == nullptr && flags != FT_OPEN_BY_LOCATION)
        return FT_INVALID_PARAMETER;

    CSimDevice* device = nullptr;
    if (flags == FT_OPEN_BY_LOCATION) {
        const auto location = reinterpret_cast<std::uintptr_t>(name);
        // Location 1 is m_devices[0], the inverse of LocationOf. This is no index into the listed
        // devices.
        if (location >= 1 && location <= m_devices.size() && m_devices[location - 1]->IsPlugged())
            device = m_devices[location - 1].get();
    } else {
        const std::string_view wanted(static_cast<const char*>(name));
        // Among plugged devices that share a description or serial number, the first one opens;
        // the others can be reached by location.
        for (CSimDevice* listed : Listed()) {
            const std::string& text = flags == FT_OPEN_BY_DESCRIPTION ? listed->Description() : listed->Serial();
            if (text == wanted) {
                device = listed;
                break;
            }
        }
    }
    if (device == nullptr)
        return FT_DEVICE_NOT_FOUND;
    if (const FT_STATUS status = device->Faults().Enter("FT_OpenEx"); status != FT_OK)
        return status;
    // A handle left from before an unplug does not count as open, so a replugged device can be
    // opened again before the old handle is closed.
    if (device->IsOpen())
        return FT_DEVICE_NOT_OPENED;

    // Numbers are not reused after a close, so a stale handle cannot come to mean a later open.
    const std::uintptr_t id = m_nextHandle++;
    m_handles[id] = OpenHandle{device, device->Unplugs(), kDefaultReadTimeoutMs, kDefaultReadTimeoutMs};
    device->Opened(id, now.Now());
    *handle = reinterpret_cast<FT_HANDLE>(id);
    return FT_OK;
}

// Looks the handle up itself instead of calling EnterHandle, which would answer FT_IO_ERROR for a
// dead handle and leave its entry in the map for good.
FT_STATUS CSimDriver::FT_Close(FT_HANDLE handle)
{
    CCallTime now(Clock());
    if (const FT_STATUS status = Enter("FT_Close", kUsbCallMicros, now); status != FT_OK)
        return status;
    const auto found = m_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == m_handles.end())
        return FT_INVALID_HANDLE;
    CSimDevice& device = *found->second.device;
    // A removed device's handle is released all the same.
    if (found->second.unplugs == device.Unplugs()) {
        // A fault injected here leaves the handle open and its entry in place, so the close can be
        // tried again.
        if (const FT_STATUS status = device.Faults().Enter("FT_Close"); status != FT_OK)
            return status;
        // Reached only with matching counts: after a replug the device may be open under a newer
        // handle, and closing the old one must not mark that closed.
        device.Closed();
    }
    m_handles.erase(found);
    return FT_OK;
}

FT_STATUS CSimDriver::FT_ResetDevice(FT_HANDLE handle)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_ResetDevice", kUsbCallMicros, open, now); status != FT_OK)
        return status;
    open->device->Port().PurgeReceive(now);
    open->device->Port().PurgeTransmit();
    return FT_OK;
}

FT_STATUS CSimDriver::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_SetLatencyTimer", kUsbCallMicros, open, now); status != FT_OK)
        return status;
    open->device->Port().SetLatency(latencyMs);
    return FT_OK;
}

FT_STATUS CSimDriver::FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_SetBitMode", kUsbCallMicros, open, now); status != FT_OK)
        return status;
    return open->device->Port().SetBitMode(mask, mode) ? FT_OK : FT_NOT_SUPPORTED;
}

FT_STATUS CSimDriver::FT_Purge(FT_HANDLE handle, std::uint32_t mask)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_Purge", kUsbCallMicros, open, now); status != FT_OK)
        return status;
    // Unknown bits are refused before anything is purged. A mask of 0 passes and purges nothing.
    if ((mask & ~(FT_PURGE_RX | FT_PURGE_TX)) != 0)
        return FT_INVALID_PARAMETER;
    if (mask & FT_PURGE_RX)
        open->device->Port().PurgeReceive(now);
    if (mask & FT_PURGE_TX)
        open->device->Port().PurgeTransmit();
    return FT_OK;
}

FT_STATUS CSimDriver::FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_SetTimeouts", kHostCallMicros, open, now); status != FT_OK)
        return status;
    open->readTimeoutMs = readMs;
    open->writeTimeoutMs = writeMs;
    return FT_OK;
}

FT_STATUS CSimDriver::FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_Write", kUsbCallMicros, open, now); status != FT_OK)
        return status;
    if (written == nullptr || (buffer == nullptr && length > 0))
        return FT_INVALID_PARAMETER;
    CSimDevice& device = *open->device;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t taken = static_cast<std::uint32_t>(device.Port().Write(bytes, length, now));
    // A chip whose engine runs in clock time takes what its command FIFO has room for; the
    // write waits for the rest as the engine runs, up to the write time-out.
    const std::uint64_t deadline = now.Now() + std::uint64_t{open->writeTimeoutMs} * 1000u;
    // With a write time-out of 0 the loop is skipped and the first try stands. A write that times
    // out still returns FT_OK; the caller sees the shortfall in `written`.
    while (taken < length && now.Now() < deadline) {
        // Waits at least one microsecond, so the clock moves on and the deadline is reached even
        // if the port names a time already past: at 1000 with room at 900, it sleeps until 1001.
        const std::uint64_t room = std::max(device.Port().NextRoomMicros(length - taken), now.Now() + 1);
        Clock().SleepMicros(std::min(room, deadline) - now.Now());
        now.Forget();
        // The chip may have been pulled during the sleep, so its faults are applied and the count
        // compared before the port is touched again. Bytes taken so far are still reported with
        // FT_IO_ERROR.
        device.ApplyTimedFaults(now);
        if (open->unplugs != device.Unplugs()) {
            *written = taken;
            return FT_IO_ERROR;
        }
        taken += static_cast<std::uint32_t>(device.Port().Write(bytes + taken, length - taken, now));
    }
    *written = taken;
    return FT_OK;
}

FT_STATUS CSimDriver::FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_Read", kHostCallMicros, open, now); status != FT_OK)
        return status;
    if (read == nullptr || (buffer == nullptr && length > 0))
        return FT_INVALID_PARAMETER;

    CSimDevice& device = *open->device;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t got = static_cast<std::uint32_t>(device.Port().Take(out, length, now));
    // Enough bytes were waiting, or none were asked for: return without sleeping, whatever the
    // time-out.
    if (got == length) {
        *read = got;
        return FT_OK;
    }
    const std::uint64_t deadline = now.Now() + std::uint64_t{open->readTimeoutMs} * 1000u;
    while (now.Now() < deadline) {
        std::uint64_t step = std::min(deadline - now.Now(), kReadStepMicros);
        // Wakes early for bytes already on their way: with the next arrival 300 microseconds off,
        // the step is at most 300. An arrival that is not in the future is passed over, as the
        // unsigned difference would be zero or wrap round.
        if (const auto next = device.Port().NextArrival(); next && *next > now.Now())
            step = std::min(step, *next - now.Now());
        Clock().SleepMicros(step);
        now.Forget();
        device.ApplyTimedFaults(now);
        if (open->unplugs != device.Unplugs()) {
            *read = got;
            return FT_IO_ERROR;
        }
        got += static_cast<std::uint32_t>(device.Port().Take(out + got, length - got, now));
        // A full buffer ends the wait early. Otherwise the deadline does, and the short read still
        // returns FT_OK with the count in `read`.
        if (got == length)
            break;
    }
    *read = got;
    return FT_OK;
}

FT_STATUS CSimDriver::FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_GetQueueStatus", kHostCallMicros, open, now); status != FT_OK)
        return status;
    if (queued == nullptr)
        return FT_INVALID_PARAMETER;
    *queued = static_cast<std::uint32_t>(open->device->Port().Ready(now));
    return FT_OK;
}

// The meaning of `first` depends on the flags: a place for the count with FT_LIST_NUMBER_ONLY,
// which wins if both list flags are set, and the index itself, cast to a pointer, with
// FT_LIST_BY_INDEX.
FT_STATUS CSimDriver::FT_ListDevices(void* first, void* second, std::uint32_t flags)
{
    CCallTime now(Clock());
    if (const FT_STATUS status = Enter("FT_ListDevices", kHostCallMicros, now); status != FT_OK)
        return status;
    const std::vector<CSimDevice*> listed = Listed();

    if (flags & FT_LIST_NUMBER_ONLY) {
        if (first == nullptr)
            return FT_INVALID_PARAMETER;
        const auto count = static_cast<std::uint32_t>(listed.size());
        std::memcpy(first, &count, sizeof count);
        return FT_OK;
    }
    const std::uint32_t field = flags & ~FT_LIST_BY_INDEX;
    if ((flags & FT_LIST_BY_INDEX) == 0 ||
        (field != FT_OPEN_BY_DESCRIPTION && field != FT_OPEN_BY_SERIAL_NUMBER && field != FT_OPEN_BY_LOCATION))
        return FT_INVALID_PARAMETER;
    // Indexes count plugged devices only and close up after an unplug: with the first of three
    // devices gone, index 0 is the second device, whose location is still 2.
    const auto index = reinterpret_cast<std::uintptr_t>(first);
    if (index >= listed.size())
        return FT_DEVICE_NOT_FOUND;
    if (second == nullptr)
        return FT_INVALID_PARAMETER;
    if (field == FT_OPEN_BY_LOCATION) {
        const std::uint32_t location = LocationOf(*listed[index]);
        std::memcpy(second, &location, sizeof location);
        return FT_OK;
    }
    const std::string& text = field == FT_OPEN_BY_DESCRIPTION ? listed[index]->Description() : listed[index]->Serial();
    // Texts are checked to fit the 64-byte field when the devices are made.
    std::memcpy(second, text.c_str(), std::min<std::size_t>(text.size() + 1, kFtTextFieldSize));
    return FT_OK;
}

std::unique_ptr<IDeviceWatch> CSimDriver::CreateDeviceWatch() { return std::make_unique<CListingWatch>(kWatchPeriodMs); }

FT_STATUS CSimDriver::FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_GetBitMode", kUsbCallMicros, open, now); status != FT_OK)
        return status;
    if (pins == nullptr)
        return FT_INVALID_PARAMETER;
    *pins = open->device->Port().ReadPins(now);
    return FT_OK;
}

// Faults for this call are injected under the name "FT_ReadEE". On any failure `image` is left as
// it was.
FT_STATUS CSimDriver::ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image)
{
    OpenHandle* open = nullptr;
    CCallTime now(Clock());
    if (const FT_STATUS status = EnterHandle(handle, "FT_ReadEE", kUsbCallMicros, open, now); status != FT_OK)
        return status;
    if (open->device->Eeprom().empty())
        return FT_EEPROM_NOT_PRESENT;
    image = open->device->Eeprom();
    return FT_OK;
}

// Takes the same index as FT_ListDevices but does not go through Enter: it costs no time, meets no
// injected fault and applies no plug event, so it sees the list as the last call left it.
bool CSimDriver::ListedDetails(std::uint32_t index, FtListedDetails& details)
{
    const std::vector<CSimDevice*> listed = Listed();
    if (index >= listed.size())
        return false;
    details.chip = listed[index]->ChipName();
    details.usbLocation.clear();
    return true;
}

}  // namespace sim

/*
 * Carries out the driver calls over libftdi by turning a handle, a list index or a location id
 * into something this driver keeps. Opening stores a channel in a map under a fresh number, which
 * goes out as the handle; the other handle calls look that number up and pass the work on to the
 * channel. A count request rebuilds the device list and calls by index read it, so an index keeps
 * its meaning until the next count. Location ids come from a separate table that only grows, so an
 * id still names the same place after a new listing.
 */
#include "LibFtdiDriver.h"

#include "AccessHint.h"
#include "CreateLibFtdiDriver.h"
#include "DeviceEnumeration.h"
#include "UsbHotplugWatch.h"
#include "driver/ListingWatch.h"

#include <ftdi.h>
#include <libusb.h>

#include <cstring>

namespace {

// A name handed to FT_OpenEx is a listed text; anything longer than this is no listed text.
constexpr std::size_t kNameLimit = 256;

// Reading the strings opens the device: that it worked, or was refused, tells the access.
std::optional<bool> Openable(const FtdiInterfaceEntry& entry)
{
    if (entry.stringError == 0)
        return true;
    if (entry.stringError == LIBUSB_ERROR_ACCESS)
        return false;
    // Any other error says nothing about permission, so the access stays unknown instead of being
    // reported as refused.
    return std::nullopt;
}

// How often a libusb without hot-plug support has the devices listed again.
constexpr int kNoHotplugListingPeriodMs = 3000;

}  // namespace

std::unique_ptr<IFtDriver> CreateLibFtdiDriver() { return std::make_unique<CLibFtdiDriver>(); }

// Compares the handle as a number and never dereferences it, so a closed, null or made-up handle
// simply gives null. The channel belongs to m_channels: the pointer is good until FT_Close erases
// the entry.
CLibFtdiChannel* CLibFtdiDriver::Find(FT_HANDLE handle)
{
    const auto found = m_channels.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == m_channels.end() ? nullptr : found->second.get();
}

// The flags decide what name is: a text for a description or serial number, but the id itself,
// cast to a pointer, for a location. Handle is written only after the channel is open and stored.
FT_STATUS CLibFtdiDriver::FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle)
{
    if (handle == nullptr)
        return FT_INVALID_PARAMETER;
    std::unique_ptr<CLibFtdiChannel> channel;
    FT_STATUS status = FT_OK;
    if (flags == FT_OPEN_BY_LOCATION) {
        // The interface at that place on the bus, whatever its texts.
        const auto id = reinterpret_cast<std::uintptr_t>(name);
        // Ids start at 1: with three known places 1 to 3 pass, while 0 and 4 give
        // FT_DEVICE_NOT_FOUND.
        if (id < 1 || id > m_locations.size())
            return FT_DEVICE_NOT_FOUND;
        const Location& at = m_locations[id - 1];
        // Both parts must match, because the interfaces of one chip share a bus and port path.
        // Index 1 at 1-4.2 is worded "the device at USB 1-4.2 interface B"; index 0 gets no
        // letter.
        status = CLibFtdiChannel::Open(
            [&at](const FtdiInterfaceEntry& entry) {
                return entry.usbLocation == at.usbLocation && entry.interfaceIndex == at.interfaceIndex;
            },
            "the device at USB " + at.usbLocation +
                (at.interfaceIndex > 0 ? std::string(" interface ") + static_cast<char>('A' + at.interfaceIndex) : ""),
            channel, m_lastOpenDenied);
    } else if (name != nullptr && (flags == FT_OPEN_BY_DESCRIPTION || flags == FT_OPEN_BY_SERIAL_NUMBER)) {
        const char* text = static_cast<const char*>(name);
        // Reads at most kNameLimit bytes, even from a text without a terminator.
        const std::string wanted(text, strnlen(text, kNameLimit));
        const bool bySerial = flags == FT_OPEN_BY_SERIAL_NUMBER;
        status = CLibFtdiChannel::Open(
            [&](const FtdiInterfaceEntry& entry) { return (bySerial ? entry.serialNumber : entry.description) == wanted; },
            "\"" + wanted + "\"", channel, m_lastOpenDenied);
    } else {
        return FT_INVALID_PARAMETER;
    }
    if (status != FT_OK)
        return status;  // the caller's handle stays as it was
    // Numbers count up from 1 and are not given out again, so a handle kept after FT_Close cannot
    // reach a channel opened later.
    const std::uintptr_t id = m_nextHandle++;
    m_channels.emplace(id, std::move(channel));
    *handle = reinterpret_cast<FT_HANDLE>(id);
    return FT_OK;
}

// An id is the entry's position plus one: the first place gets 1, the second 2, and asking for the
// first again gives 1. Entries must therefore never be removed or reordered.
std::uint32_t CLibFtdiDriver::LocationId(const std::string& usbLocation, int interfaceIndex)
{
    for (std::size_t k = 0; k < m_locations.size(); ++k)
        if (m_locations[k].usbLocation == usbLocation && m_locations[k].interfaceIndex == interfaceIndex)
            return static_cast<std::uint32_t>(k + 1);
    m_locations.push_back({usbLocation, interfaceIndex});
    return static_cast<std::uint32_t>(m_locations.size());
}

FT_STATUS CLibFtdiDriver::FT_Close(FT_HANDLE handle)
{
    const auto found = m_channels.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == m_channels.end())
        return FT_INVALID_HANDLE;
    // Closing always succeeds: a device that has gone has nothing left to release, and a
    // failure here would leave the program holding a handle it can never give back.
    m_channels.erase(found);
    return FT_OK;
}

FT_STATUS CLibFtdiDriver::FT_ResetDevice(FT_HANDLE handle)
{
    CLibFtdiChannel* channel = Find(handle);
    return channel != nullptr ? channel->Reset() : FT_INVALID_HANDLE;
}

FT_STATUS CLibFtdiDriver::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs)
{
    CLibFtdiChannel* channel = Find(handle);
    return channel != nullptr ? channel->SetLatencyTimer(latencyMs) : FT_INVALID_HANDLE;
}

FT_STATUS CLibFtdiDriver::FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode)
{
    CLibFtdiChannel* channel = Find(handle);
    return channel != nullptr ? channel->SetBitMode(mask, mode) : FT_INVALID_HANDLE;
}

FT_STATUS CLibFtdiDriver::FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins)
{
    CLibFtdiChannel* channel = Find(handle);
    // The handle is judged before the pointer, so a call wrong in both reports FT_INVALID_HANDLE.
    // Writing, reading and the queue status keep this order too.
    if (channel == nullptr)
        return FT_INVALID_HANDLE;
    return pins != nullptr ? channel->ReadPins(*pins) : FT_INVALID_PARAMETER;
}

FT_STATUS CLibFtdiDriver::ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image)
{
    CLibFtdiChannel* channel = Find(handle);
    return channel != nullptr ? channel->ReadEeprom(image) : FT_INVALID_HANDLE;
}

FT_STATUS CLibFtdiDriver::FT_Purge(FT_HANDLE handle, std::uint32_t mask)
{
    CLibFtdiChannel* channel = Find(handle);
    return channel != nullptr ? channel->Purge(mask) : FT_INVALID_HANDLE;
}

FT_STATUS CLibFtdiDriver::FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs)
{
    CLibFtdiChannel* channel = Find(handle);
    return channel != nullptr ? channel->SetTimeouts(readMs, writeMs) : FT_INVALID_HANDLE;
}

FT_STATUS CLibFtdiDriver::FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written)
{
    CLibFtdiChannel* channel = Find(handle);
    if (channel == nullptr)
        return FT_INVALID_HANDLE;
    // A null buffer passes only with length 0; the count is always required, since the channel
    // reports through a reference to it.
    if (written == nullptr || (buffer == nullptr && length > 0))
        return FT_INVALID_PARAMETER;
    return channel->Write(static_cast<const std::uint8_t*>(buffer), length, *written);
}

FT_STATUS CLibFtdiDriver::FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read)
{
    CLibFtdiChannel* channel = Find(handle);
    if (channel == nullptr)
        return FT_INVALID_HANDLE;
    if (read == nullptr || (buffer == nullptr && length > 0))
        return FT_INVALID_PARAMETER;
    return channel->Read(static_cast<std::uint8_t*>(buffer), length, *read);
}

FT_STATUS CLibFtdiDriver::FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued)
{
    CLibFtdiChannel* channel = Find(handle);
    if (channel == nullptr)
        return FT_INVALID_HANDLE;
    if (queued == nullptr)
        return FT_INVALID_PARAMETER;
    return channel->QueueStatus(*queued);
}

// Clears the old list before anything can fail, so after an early failure old indexes find
// nothing. m_listedOnce is set even then, so a later request for a text does not list again by
// itself.
FT_STATUS CLibFtdiDriver::Relist()
{
    m_listed.clear();
    m_listedOnce = true;
    ftdi_context* ftdi = ftdi_new();
    if (ftdi == nullptr)
        return FT_INSUFFICIENT_RESOURCES;
    FT_STATUS status = FT_OK;
    {
        // The inner block ends the enumeration before ftdi_free, while the context it was given
        // still exists.
        CFtdiEnumeration devices;
        status = devices.Enumerate(ftdi);
        // A device that refuses access is listed quietly: the hint comes with each failed open.
        m_refused = false;
        for (const FtdiInterfaceEntry& entry : devices.Entries()) {
            m_listed.push_back(
                {entry.description, entry.serialNumber, entry.interfaceIndex, {entry.chip, entry.usbLocation, Openable(entry)}});
            // One refusing device is enough to set this; the hot-plug watch reads it to decide
            // whether another listing is worthwhile.
            m_refused = m_refused || entry.stringError == LIBUSB_ERROR_ACCESS;
        }
    }
    ftdi_free(ftdi);
    return status;
}

// For a count, first points at the 32-bit number to fill. For a request by index, first is the
// index itself, cast to a pointer, and second receives the result.
FT_STATUS CLibFtdiDriver::FT_ListDevices(void* first, void* second, std::uint32_t flags)
{
    if (flags == FT_LIST_NUMBER_ONLY) {
        if (first == nullptr)
            return FT_INVALID_PARAMETER;
        const FT_STATUS status = Relist();
        const auto count = static_cast<std::uint32_t>(m_listed.size());
        // The caller's number is left alone when the listing failed.
        if (status == FT_OK)
            std::memcpy(first, &count, sizeof count);
        return status;
    }
    const std::uint32_t info = flags & ~FT_LIST_BY_INDEX;
    if ((flags & FT_LIST_BY_INDEX) != 0 && info == FT_OPEN_BY_LOCATION) {
        if (second == nullptr)
            return FT_INVALID_PARAMETER;
        const std::uintptr_t index = reinterpret_cast<std::uintptr_t>(first);
        // Unlike a request for a text, this does not list by itself: before the first listing
        // every index gives FT_DEVICE_NOT_FOUND.
        if (!m_listedOnce || index >= m_listed.size())
            return FT_DEVICE_NOT_FOUND;
        const Listed& listed = m_listed[index];
        if (listed.details.usbLocation.empty())
            return FT_NOT_SUPPORTED;  // libusb could not tell where it sits
        const std::uint32_t location = LocationId(listed.details.usbLocation, listed.interfaceIndex);
        std::memcpy(second, &location, sizeof location);
        return FT_OK;
    }
    if ((flags & FT_LIST_BY_INDEX) != 0 && (info == FT_OPEN_BY_DESCRIPTION || info == FT_OPEN_BY_SERIAL_NUMBER)) {
        if (second == nullptr)
            return FT_INVALID_PARAMETER;
        // Lists only if nothing has been listed yet. Asking for the texts of entries 0, 1 and 2
        // then reads one and the same list, without opening the devices again for each.
        if (!m_listedOnce)
            if (const FT_STATUS status = Relist(); status != FT_OK)
                return status;
        const std::uintptr_t index = reinterpret_cast<std::uintptr_t>(first);
        if (index >= m_listed.size())
            return FT_DEVICE_NOT_FOUND;
        const Listed& listed = m_listed[index];
        CopyTextField(static_cast<char*>(second), info == FT_OPEN_BY_DESCRIPTION ? listed.description : listed.serialNumber);
        return FT_OK;
    }
    return FT_NOT_SUPPORTED;
}

// Reads the latest list without starting a new one; details stays untouched when the index is out
// of range.
bool CLibFtdiDriver::ListedDetails(std::uint32_t index, FtListedDetails& details)
{
    if (index >= m_listed.size())
        return false;
    details = m_listed[index].details;
    return true;
}

std::string CLibFtdiDriver::AccessHowTo() const { return AccessFixSteps(); }

std::unique_ptr<IDeviceWatch> CLibFtdiDriver::CreateDeviceWatch()
{
    // The function given to the watch holds this driver's address, so the watch must not be polled
    // after the driver is gone. A null result means hot-plug events cannot be had here, and
    // listing at intervals takes over.
    if (std::unique_ptr<CUsbHotplugWatch> watch = CUsbHotplugWatch::Create([this] { return m_refused; }))
        return watch;
    // Listing opens each device to read its strings: not every second.
    return std::make_unique<CListingWatch>(kNoHotplugListingPeriodMs);
}

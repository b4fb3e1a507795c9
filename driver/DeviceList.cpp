// The enumeration of attached devices into a table of entries.
#include "FtDevice.h"

#include "FtDriver.h"
#include "FtException.h"

#include <algorithm>
#include <cstring>

namespace {

void Clear(FtDeviceInfo& entry)
{
    std::memset(&entry, 0, sizeof entry);
    entry.nIndex = -1;
}

std::uint32_t CountDevices()
{
    std::uint32_t count = 0;
    CheckStatus(FtDriver().FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), "FT_ListDevices", true);
    return count;
}

// Fills a cleared entry with device i's texts; nIndex last, once both are read.
void Fill(FtDeviceInfo& entry, std::int32_t i)
{
    void* index = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i));
    CheckStatus(FtDriver().FT_ListDevices(index, entry.szDescription, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
                "FT_ListDevices", true);
    CheckStatus(FtDriver().FT_ListDevices(index, entry.szSerialNumber, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
                "FT_ListDevices", true);
    // A driver that fills the whole field leaves no terminator; the table must always hold text.
    entry.szDescription[kFtTextFieldSize - 1] = '\0';
    entry.szSerialNumber[kFtTextFieldSize - 1] = '\0';
    entry.nIndex = i;
}

}  // namespace

std::int32_t CFtDevice::ListDevices(FtDeviceInfo* entries, std::int32_t capacity, std::uint32_t* attached)
{
    for (std::int32_t k = 0; k < capacity; ++k)
        Clear(entries[k]);

    const std::uint32_t count = CountDevices();
    if (attached != nullptr)
        *attached = count;

    const std::int32_t filled = std::min(static_cast<std::int32_t>(count), capacity);
    for (std::int32_t i = 0; i < filled; ++i)
        Fill(entries[i], i);
    return 0;
}

std::vector<FtDeviceInfo> CFtDevice::ListAllDevices()
{
    const auto count = static_cast<std::int32_t>(std::min<std::uint32_t>(CountDevices(), INT32_MAX));
    std::vector<FtDeviceInfo> entries;
    // Grown one entry at a time: a count is only as good as the answers for its indexes.
    for (std::int32_t i = 0; i < count; ++i) {
        entries.emplace_back();
        Clear(entries.back());
        Fill(entries.back(), i);
    }
    return entries;
}

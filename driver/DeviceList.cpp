// The enumeration of attached devices into a fixed table of entries.
#include "FtDevice.h"

#include "FtDriver.h"
#include "FtException.h"

#include <algorithm>
#include <cstring>

std::int32_t CFtDevice::ListDevices(FtDeviceInfo* entries, std::int32_t capacity)
{
    for (std::int32_t k = 0; k < capacity; ++k) {
        std::memset(&entries[k], 0, sizeof entries[k]);
        entries[k].nIndex = -1;
    }

    std::uint32_t count = 0;
    CheckStatus(FtDriver().FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), "FT_ListDevices", true);

    const std::int32_t filled = std::min(static_cast<std::int32_t>(count), capacity);
    for (std::int32_t i = 0; i < filled; ++i) {
        void* index = reinterpret_cast<void*>(static_cast<std::uintptr_t>(i));
        CheckStatus(FtDriver().FT_ListDevices(index, entries[i].szDescription, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION),
                    "FT_ListDevices", true);
        CheckStatus(FtDriver().FT_ListDevices(index, entries[i].szSerialNumber, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
                    "FT_ListDevices", true);
        // A driver that fills the whole field leaves no terminator; the table must always hold text.
        entries[i].szDescription[kFtTextFieldSize - 1] = '\0';
        entries[i].szSerialNumber[kFtTextFieldSize - 1] = '\0';
        entries[i].nIndex = i;
    }
    return 0;
}

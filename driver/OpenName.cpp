#include "OpenName.h"

#include "FtDriver.h"
#include "FtException.h"

#include <cstring>

const void* FtOpenName::Argument() const
{
    if (flags == FT_OPEN_BY_LOCATION)
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(location));
    return text.c_str();
}

std::uint32_t ListedLocation(std::int32_t index)
{
    // The answer is a 32-bit id; a whole text field is handed over all the same, in case a
    // library takes the request for one of its text forms.
    char field[kFtTextFieldSize] = {};
    void* at = reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
    // A library without locations refuses the request: that is an answer, not a failure.
    if (CheckStatus(FtDriver().FT_ListDevices(at, field, FT_LIST_BY_INDEX | FT_OPEN_BY_LOCATION), "FT_ListDevices", false) !=
        FT_OK)
        return 0;
    std::uint32_t location = 0;
    std::memcpy(&location, field, sizeof location);
    return location;
}

std::vector<FtOpenName> OpenNamesFor(const FtDeviceInfo* entries, int count, bool complete)
{
    int filled = 0;
    while (filled < count && entries[filled].nIndex != -1)
        ++filled;

    // By the texts first: what singles an entry out among those listed.
    std::vector<FtOpenName> names(static_cast<std::size_t>(filled));
    for (int k = 0; k < filled; ++k) {
        const FtDeviceInfo& entry = entries[k];
        bool sharedDescription = false;
        bool sharedSerial = false;
        for (int other = 0; other < filled; ++other) {
            if (other == k)
                continue;
            sharedDescription = sharedDescription || std::strcmp(entries[other].szDescription, entry.szDescription) == 0;
            sharedSerial = sharedSerial || std::strcmp(entries[other].szSerialNumber, entry.szSerialNumber) == 0;
        }
        if (!sharedDescription)
            names[k] = {FT_OPEN_BY_DESCRIPTION, entry.szDescription, 0};
        else if (!sharedSerial)
            names[k] = {FT_OPEN_BY_SERIAL_NUMBER, entry.szSerialNumber, 0};
    }

    // Then the locations, where the texts are not enough (or not known to be).
    std::vector<std::uint32_t> locations(names.size(), 0);
    for (int k = 0; k < filled; ++k)
        if (!complete || !names[k].Exact())
            locations[k] = ListedLocation(entries[k].nIndex);
    for (int k = 0; k < filled; ++k) {
        bool unique = locations[k] != 0;
        for (int other = 0; other < filled && unique; ++other)
            unique = other == k || locations[other] != locations[k];
        if (unique)
            names[k] = {FT_OPEN_BY_LOCATION, {}, locations[k]};
    }
    return names;
}

#include "DeviceEntries.h"

#include <cstring>

namespace {

// How many filled entries share the chosen one's description, and how many its serial as well.
struct Sharing {
    int description = 0;
    int both = 0;
};

Sharing SharingOf(const FtDeviceInfo* entries, int count, const FtDeviceInfo& chosen)
{
    Sharing s;
    for (int k = 0; k < count && entries[k].nIndex != -1; ++k) {
        if (&entries[k] == &chosen || std::strcmp(entries[k].szDescription, chosen.szDescription) != 0)
            continue;
        ++s.description;
        if (std::strcmp(entries[k].szSerialNumber, chosen.szSerialNumber) == 0)
            ++s.both;
    }
    return s;
}

}  // namespace

OpenName OpenNameFor(const FtDeviceInfo* entries, int count, const FtDeviceInfo& chosen)
{
    const Sharing s = SharingOf(entries, count, chosen);
    if (s.description > 0 && s.both == 0)
        return {chosen.szSerialNumber, FT_OPEN_BY_SERIAL_NUMBER};
    return {chosen.szDescription, FT_OPEN_BY_DESCRIPTION};
}

bool IsIndistinct(const FtDeviceInfo* entries, int count, const FtDeviceInfo& chosen)
{
    return SharingOf(entries, count, chosen).both > 0;
}

std::string DeviceToolTip(const FtDeviceInfo& entry, const FtListedDetails& details, bool indistinct)
{
    std::string text = entry.szDescription;
    text += "\nSerial number: ";
    text += entry.szSerialNumber[0] != '\0' ? entry.szSerialNumber : "(none)";
    if (!details.chip.empty())
        text += "\nChip: " + details.chip;
    if (!details.usbLocation.empty())
        text += "\nUSB location: " + details.usbLocation;
    if (indistinct)
        text += "\nAnother device has the same description and serial number: the two cannot be told apart, "
                "and Open takes whichever the driver finds first.";
    return text;
}

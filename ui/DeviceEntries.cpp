#include "DeviceEntries.h"

#include <cstring>

const char* const kIndistinctDeviceMessage =
    "Nothing was opened: another device has the same description, and the serial number does not tell them apart "
    "either, so the driver could open the wrong one. Unplug the other device and press F5.";

bool HasTwin(const FtDeviceInfo* entries, int count, const FtDeviceInfo& chosen)
{
    for (int k = 0; k < count && entries[k].nIndex != -1; ++k) {
        if (&entries[k] != &chosen && std::strcmp(entries[k].szDescription, chosen.szDescription) == 0 &&
            std::strcmp(entries[k].szSerialNumber, chosen.szSerialNumber) == 0)
            return true;
    }
    return false;
}

std::string DeviceToolTip(const FtDeviceInfo& entry, const FtListedDetails& details, bool twin, const FtOpenName& name)
{
    std::string text = entry.szDescription;
    text += "\nSerial number: ";
    text += entry.szSerialNumber[0] != '\0' ? entry.szSerialNumber : "(none)";
    if (!details.chip.empty())
        text += "\nChip: " + details.chip;
    if (!details.usbLocation.empty())
        text += "\nUSB location: " + details.usbLocation;
    if (!name.Exact())
        text += "\nAnother device has the same description, and the serial number does not tell them apart either: "
                "they cannot be told apart, and Open opens nothing.";
    else if (twin)
        text += "\nAnother device has the same description and serial number: Open tells the two apart by where they "
                "are attached.";
    return text;
}

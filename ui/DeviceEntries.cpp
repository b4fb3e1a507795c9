/*
 * Puts listed devices into words for the user: row texts, tooltips and the messages shown when
 * Open opens nothing. The functions keep no state; the caller passes the table, the driver's
 * details and the name to open by. HasTwin decides when a serial number is not enough, and
 * DeviceRowText then turns to the location.
 */
#include "DeviceEntries.h"

#include <cstdio>
#include <cstring>

const char* const kIndistinctDeviceMessage =
    "Nothing was opened: another device has the same description, and the serial number does not tell them apart "
    "either, so the driver could open the wrong one. Unplug the other device and press F5.";

std::string HeldDeviceMessage(const FtDeviceInfo& entry, long holderPid)
{
    const std::string serial = entry.szSerialNumber;
    // A pid of 0 or below leaves out the "(pid N)" part, and the rest of the sentence still reads
    // whole.
    return std::string(entry.szDescription) + " (" + serial + ") is held by pinvane-cli hold" +
           (holderPid > 0 ? " (pid " + std::to_string(holderPid) + ")" : std::string()) +
           ", which keeps it open.\nEnd that session first: pinvane-cli release -d serial:" + serial;
}

bool HasTwin(const FtDeviceInfo* entries, int count, const FtDeviceInfo& chosen)
{
    for (int k = 0; k < count && entries[k].nIndex != -1; ++k) {
        // Entries are told apart by address, so `chosen` must be an element of this table: a copy
        // would match its own original and count as a twin. Two empty serial numbers compare
        // equal.
        if (&entries[k] != &chosen && std::strcmp(entries[k].szDescription, chosen.szDescription) == 0 &&
            std::strcmp(entries[k].szSerialNumber, chosen.szSerialNumber) == 0)
            return true;
    }
    return false;
}

std::string DeviceRowText(const FtDeviceInfo* entries, int count, const FtDeviceInfo& entry, const FtListedDetails& details,
                          const FtOpenName& name)
{
    bool sharedDescription = false;
    for (int k = 0; k < count && entries[k].nIndex != -1; ++k)
        sharedDescription =
            sharedDescription || (&entries[k] != &entry && std::strcmp(entries[k].szDescription, entry.szDescription) == 0);
    std::string text = entry.szDescription;
    if (!sharedDescription)
        return text;
    std::string tell = entry.szSerialNumber[0] != '\0' ? entry.szSerialNumber : "no serial number";
    // Twins share the serial number, so a location replaces it: location 33 without a USB location
    // gives "[location 0x21]". With neither at hand the serial number text stays, and the twins'
    // rows read alike.
    if (HasTwin(entries, count, entry)) {
        if (!details.usbLocation.empty()) {
            tell = "USB " + details.usbLocation;
        } else if (name.flags == FT_OPEN_BY_LOCATION) {
            char id[16];
            std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(name.location));
            tell = std::string("location ") + id;
        }
    }
    return text + "  [" + tell + "]";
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
    // This comes before the twin test because a twin may also lack an exact name, and must then
    // not be told that Open can tell the two apart.
    if (!name.Exact())
        text += "\nAnother device has the same description, and the serial number does not tell them apart either: "
                "they cannot be told apart, and Open opens nothing.";
    else if (twin)
        text += "\nAnother device has the same description and serial number: Open tells the two apart by where they "
                "are attached.";
    return text;
}

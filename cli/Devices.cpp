/*
 * Builds the device list and turns the text given with -d into one entry of it or a refusal.
 * ChooseDevice first runs ChooseAmong, which gathers pointers to the matching entries and accepts
 * a single match, then passes that match to Exactly, which refuses it unless the driver can open
 * it alone. The pointer in a DeviceChoice leads into the caller's vector, so that vector must
 * outlive the choice and stay unchanged meanwhile.
 */
#include "Devices.h"

#include "Output.h"
#include "driver/FtDevice.h"
#include "driver/FtDriver.h"
#include "driver/ListedDetails.h"

#include <charconv>

namespace cli {

std::vector<ListedDevice> ListAll()
{
    const std::vector<FtDeviceInfo> entries = CFtDevice::ListAllDevices();
    // The names come from the whole list at once and are paired with the entries by position, so
    // names[k] must belong to entries[k].
    const std::vector<FtOpenName> names = OpenNamesFor(entries.data(), static_cast<int>(entries.size()));
    std::vector<ListedDevice> devices;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const FtDeviceInfo& entry = entries[k];
        const FtListedDetails more = ListedDetailsOf(entry.nIndex);
        // The fields are set by position, so this order must follow the declaration of
        // ListedDevice; description and serial are both strings, and a swap would compile.
        devices.push_back(ListedDevice{entry.nIndex, entry.szDescription, entry.szSerialNumber,
                                       port::ChipOf(more.chip, entry.szDescription), more.usbLocation, more.openable, names[k]});
    }
    return devices;
}

namespace {

// Each entry begins with its own line break, so the callers end their message with a colon and
// append the result directly.
std::string Several(const std::vector<const ListedDevice*>& matches)
{
    std::string list;
    for (const ListedDevice* d : matches) {
        list +=
            "\n  " + std::to_string(d->index) + "\t\"" + PrintableText(d->description) + "\"\tserial " + PrintableText(d->serial);
        if (!d->usbLocation.empty())
            list += "\tusb " + PrintableText(d->usbLocation);
    }
    return list;
}

// How the user can name one of several matches so that exactly it opens: only the ways that
// single each of them out.
std::string WaysToChoose(const std::vector<ListedDevice>& devices, const std::vector<const ListedDevice*>& matches)
{
    // Each way counts as usable until one match rules it out. Serials and locations are compared
    // with the whole device list, not just the matches, because ChooseAmong searches the whole
    // list when the user tries again. Index and usb also need an exact open name, as Exactly would
    // refuse the device otherwise.
    bool byIndex = true;
    bool bySerial = true;
    bool byUsb = true;
    for (const ListedDevice* d : matches) {
        byIndex = byIndex && d->open.Exact();
        byUsb = byUsb && d->open.Exact() && !d->usbLocation.empty();
        for (const ListedDevice& other : devices) {
            bySerial = bySerial && (&other == d || other.serial != d->serial);
            byUsb = byUsb && (&other == d || other.usbLocation != d->usbLocation);
        }
    }
    std::vector<std::string> ways;
    if (byIndex)
        ways.push_back("index");
    if (bySerial)
        ways.push_back("serial:TEXT");
    if (byUsb)
        ways.push_back("usb:BUS-PORT");
    if (ways.empty())
        return "the driver cannot tell them apart; unplug all but one";
    // The last way is joined with "or" and those between with commas: three ways give "index,
    // serial:TEXT or usb:BUS-PORT", two give "index or serial:TEXT".
    std::string text = "choose one by " + ways.front();
    for (std::size_t i = 1; i < ways.size(); ++i)
        text += (i + 1 == ways.size() ? " or " : ", ") + ways[i];
    return text;
}

// Accepts a lone match; none or several become a refusal with the same status. The text in what
// follows "device" or "devices" in the message, so it has to read on from either.
DeviceChoice One(const std::vector<ListedDevice>& devices, const std::vector<const ListedDevice*>& matches,
                 const std::string& what)
{
    if (matches.size() == 1)
        return DeviceChoice{matches.front(), "", kExitDone};
    if (matches.empty())
        return DeviceChoice{nullptr, "no device " + what + " (see 'pinvane-cli detect')", kExitNoDevice};
    return DeviceChoice{nullptr,
                        std::to_string(matches.size()) + " devices " + what + "; " + WaysToChoose(devices, matches) + ":" +
                            Several(matches),
                        kExitNoDevice};
}

// The chosen device, or a refusal when the driver cannot open exactly it.
DeviceChoice Exactly(const std::vector<ListedDevice>& devices, const ListedDevice& chosen)
{
    if (chosen.open.Exact())
        return DeviceChoice{&chosen, "", kExitDone};
    // The chosen device is not skipped here, so the list shows it together with those it is
    // confused with.
    std::vector<const ListedDevice*> twins;
    for (const ListedDevice& d : devices)
        if (d.description == chosen.description && d.serial == chosen.serial)
            twins.push_back(&d);
    return DeviceChoice{nullptr,
                        "device " + std::to_string(chosen.index) +
                            " has the description and serial number of another, and the driver cannot tell them apart "
                            "(it opens neither); unplug all but one:" +
                            Several(twins),
                        kExitNoDevice};
}

}  // namespace

static DeviceChoice ChooseAmong(const std::vector<ListedDevice>& devices, const std::optional<std::string>& spec)
{
    std::vector<const ListedDevice*> matches;
    if (!spec) {
        for (const ListedDevice& d : devices)
            matches.push_back(&d);
        if (matches.empty())
            return DeviceChoice{nullptr, "no device found", kExitNoDevice};
        if (matches.size() > 1)
            return DeviceChoice{nullptr,
                                std::to_string(matches.size()) + " devices found; choose one with -d:" + Several(matches),
                                kExitNoDevice};
        return DeviceChoice{matches.front(), "", kExitDone};
    }
    const std::string& text = *spec;
    if (text.starts_with("serial:")) {
        // 7 is the length of "serial:", as 4 is that of "usb:" below.
        const std::string serial = text.substr(7);
        for (const ListedDevice& d : devices)
            if (d.serial == serial)
                matches.push_back(&d);
        return One(devices, matches, "with serial \"" + PrintableText(serial) + "\"");
    }
    if (text.starts_with("usb:")) {
        const std::string location = text.substr(4);
        // Devices without a location are passed over, so a bare "usb:" does not match them.
        for (const ListedDevice& d : devices)
            if (!d.usbLocation.empty() && d.usbLocation == location)
                matches.push_back(&d);
        return One(devices, matches, "at USB " + PrintableText(location));
    }
    int index = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
    // Only a text that is a number to its last character counts as an index. "2" does, while "2x"
    // or a number too large for an int goes on to the comparison with descriptions.
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) {
        for (const ListedDevice& d : devices)
            if (d.index == index)
                matches.push_back(&d);
        return One(devices, matches, "with index " + text);
    }
    for (const ListedDevice& d : devices)
        if (d.description == text)
            matches.push_back(&d);
    return One(devices, matches, "described as \"" + PrintableText(text) + "\"");
}

DeviceChoice ChooseDevice(const std::vector<ListedDevice>& devices, const std::optional<std::string>& spec)
{
    const DeviceChoice choice = ChooseAmong(devices, spec);
    // The check comes after every way of choosing, so even a device picked by its index is refused
    // when it has an indistinguishable twin.
    return choice.device != nullptr ? Exactly(devices, *choice.device) : choice;
}

}  // namespace cli

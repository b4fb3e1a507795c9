#include "Devices.h"

#include "Output.h"
#include "driver/FtDevice.h"
#include "driver/FtDriver.h"
#include "driver/ListedDetails.h"

#include <array>
#include <charconv>

namespace cli {

std::vector<ListedDevice> ListAll()
{
    std::array<FtDeviceInfo, 16> entries{};
    CFtDevice::ListDevices(entries.data(), static_cast<std::int32_t>(entries.size()));
    std::vector<ListedDevice> devices;
    for (const FtDeviceInfo& entry : entries) {
        if (entry.nIndex < 0)
            continue;
        const FtListedDetails more = ListedDetailsOf(entry.nIndex);
        devices.push_back(ListedDevice{entry.nIndex, entry.szDescription, entry.szSerialNumber,
                                       port::ChipOf(more.chip, entry.szDescription), more.usbLocation, more.openable});
    }
    return devices;
}

namespace {

std::string Several(const std::vector<const ListedDevice*>& matches)
{
    std::string list;
    for (const ListedDevice* d : matches)
        list +=
            "\n  " + std::to_string(d->index) + "\t\"" + PrintableText(d->description) + "\"\tserial " + PrintableText(d->serial);
    return list;
}

DeviceChoice One(const std::vector<const ListedDevice*>& matches, const std::string& what)
{
    if (matches.size() == 1)
        return DeviceChoice{matches.front(), "", kExitDone};
    if (matches.empty())
        return DeviceChoice{nullptr, "no device " + what + " (see 'pinvane-cli detect')", kExitNoDevice};
    return DeviceChoice{
        nullptr, std::to_string(matches.size()) + " devices " + what + "; choose one by index or serial:TEXT:" + Several(matches),
        kExitNoDevice};
}

}  // namespace

DeviceChoice ChooseDevice(const std::vector<ListedDevice>& devices, const std::optional<std::string>& spec)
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
        const std::string serial = text.substr(7);
        for (const ListedDevice& d : devices)
            if (d.serial == serial)
                matches.push_back(&d);
        return One(matches, "with serial \"" + PrintableText(serial) + "\"");
    }
    if (text.starts_with("usb:")) {
        const std::string location = text.substr(4);
        for (const ListedDevice& d : devices)
            if (!d.usbLocation.empty() && d.usbLocation == location)
                matches.push_back(&d);
        return One(matches, "at USB " + PrintableText(location));
    }
    int index = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) {
        for (const ListedDevice& d : devices)
            if (d.index == index)
                matches.push_back(&d);
        return One(matches, "with index " + text);
    }
    for (const ListedDevice& d : devices)
        if (d.description == text)
            matches.push_back(&d);
    return One(matches, "described as \"" + PrintableText(text) + "\"");
}

}  // namespace cli

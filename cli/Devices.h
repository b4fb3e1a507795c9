#pragma once
// The listed devices and the choice of one by -d/--device.
#include "ExitStatus.h"
#include "driver/OpenName.h"
#include "port/PortModel.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

using port::ChipInfo;
using port::kPinBits;
using port::PinName;
using port::PortModel;

struct ListedDevice {
    int index;
    std::string description;
    std::string serial;
    ChipInfo chip;
    std::string usbLocation;       // empty where the backend has none
    std::optional<bool> openable;  // where the backend can tell
    FtOpenName open;               // what opens exactly this device; not Exact() for a twin the driver cannot tell
};

// Every device the current driver lists, however many. Raises CFtException.
std::vector<ListedDevice> ListAll();

struct DeviceChoice {
    const ListedDevice* device = nullptr;  // null: error and status say why
    std::string error;
    ExitStatus status = kExitDone;
};

// DEV: an index, serial:TEXT, usb:BUS-PORT or a description; none means the only device.
// A device that no name opens exactly is refused, naming the device it cannot be told from.
DeviceChoice ChooseDevice(const std::vector<ListedDevice>& devices, const std::optional<std::string>& spec);

}  // namespace cli

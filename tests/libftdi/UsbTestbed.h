#pragma once
// Emulated FTDI devices on the real USB stack: umockdev builds their sysfs entries and device
// nodes, and every usbdevfs ioctl libusb makes on a node (capabilities, driver queries,
// claim/release, control and bulk URBs) is answered here from the device's CEmulatedFtdi.
// The process must run with umockdev's preload library (umockdev-wrapper).
#include "EmulatedFtdi.h"

#include <memory>
#include <string>
#include <vector>

class CUsbTestbed {
public:
    CUsbTestbed();
    ~CUsbTestbed();
    CUsbTestbed(const CUsbTestbed&) = delete;
    CUsbTestbed& operator=(const CUsbTestbed&) = delete;

    // Whether umockdev's preload library is active, without which nothing here works.
    static bool Available();

    // Plugs a device in. sysfsStrings: whether sysfs shows its product and serial strings,
    // as the kernel does for a device whose strings it could read.
    CEmulatedFtdi& Plug(EmulatedChip chip, EmulatedStrings strings, bool sysfsStrings = true);

    // Pulls the device out: outstanding URBs end with ENODEV, every later request fails so, and
    // udev monitors hear of it, as they hear of a device plugged in.
    void Unplug(const CEmulatedFtdi& device);

    // Its node, such as /dev/bus/usb/001/002.
    std::string DeviceNode(const CEmulatedFtdi& device) const;

    // Holding: a cancel of a pending IN transfer is accepted but the transfer never comes back,
    // as on a wedged host controller. Letting go ends the held transfers as cancelled.
    void HoldCancels(const CEmulatedFtdi& device, bool hold);

    // Whether some open file of the device's node holds the interface.
    bool Claimed(const CEmulatedFtdi& device, int interface) const;

    struct Node;

private:
    Node& NodeOf(const CEmulatedFtdi& device) const;

    struct _UMockdevTestbed* m_testbed;
    std::vector<std::unique_ptr<Node>> m_nodes;
};

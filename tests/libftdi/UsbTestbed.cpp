/*
 * Emulates FTDI chips as USB devices by answering, through umockdev, the usbdevfs ioctls that
 * libusb sends to a device node. Plug() builds the sysfs entry, the node file and the ioctl
 * handler, whose signals lead to a Node. A submitted URB goes straight to its client's completed
 * queue, except that a bulk read first waits in pendingIn until the chip has data; reaping takes
 * completed URBs from the front. A mutex in the Node guards these queues and the interface claims,
 * which the ioctl callbacks share with test calls such as Unplug(), HoldCancels() and Claimed().
 */
#include "UsbTestbed.h"

#include <umockdev.h>

#include <sys/ioctl.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

// One URB between its submission and its reaping.
struct Urb {
    // The record owns both references but has no destructor, and moving it copies the raw
    // pointers. Exactly one copy may therefore go to Free(); a moved-from record is dropped
    // without it.
    UMockdevIoctlData* urb = nullptr;     // the client's struct usbdevfs_urb
    UMockdevIoctlData* buffer = nullptr;  // its data buffer
    std::uint8_t endpoint = 0;
    bool control = false;
    bool cancelled = false;  // discarded while cancels are held: stays pending, never filled
    int status = 0;
    // Bytes transferred. For a control transfer this leaves out the 8-byte setup packet at the
    // start of the buffer.
    int actual = 0;
    std::vector<std::uint8_t> in;  // data to hand back (after the setup packet of a control)
};

// g_clear_object() accepts null and nulls the pointer, so a record that is only partly filled, or
// already freed, can be passed.
void Free(Urb& urb)
{
    g_clear_object(&urb.urb);
    g_clear_object(&urb.buffer);
}

// What one open file of the node has in flight.
struct Client {
    // Bulk reads in the order they were submitted. They leave when the chip has data, on a
    // discard, on unplugging, or when the client vanishes.
    std::vector<Urb> pendingIn;
    std::deque<Urb> completed;
};

}  // namespace

// State of one plugged device. The signal handlers keep a raw pointer to it, so it is allocated on
// the heap and stays where it is when m_nodes grows.
struct CUsbTestbed::Node {
    std::unique_ptr<CEmulatedFtdi> chip;
    std::string syspath;
    std::string devnode;
    UMockdevIoctlBase* handler = nullptr;

    // Ioctl() and Vanished() take it. Submit(), Reap(), Discard() and FulfilIn() run with it
    // already held and must not lock it again, as std::mutex is not recursive.
    mutable std::mutex mutex;
    bool gone = false;
    bool holdCancels = false;
    std::map<UMockdevIoctlClient*, Client> clients;
    std::vector<UMockdevIoctlClient*> claimedBy;  // per interface, null = free

    gboolean Ioctl(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg, long& result, int& error);
    void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, long& result, int& error);
    void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg, long& result, int& error);
    void FulfilIn();
    void Vanished(UMockdevIoctlClient* client);
};

namespace {

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node)
{
    return static_cast<CUsbTestbed::Node*>(node)->Ioctl(client);
}

void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node)
{
    static_cast<CUsbTestbed::Node*>(node)->Vanished(client);
}

// The struct an ioctl argument points to, as local memory that is synced back on completion.
template <typename T>
struct Resolved {
    explicit Resolved(UMockdevIoctlData* arg) : data(umockdev_ioctl_data_resolve(arg, 0, sizeof(T), nullptr)) {}
    ~Resolved() { g_clear_object(&data); }
    // A copy would drop the one reference held in data a second time.
    Resolved(const Resolved&) = delete;
    Resolved& operator=(const Resolved&) = delete;
    T* operator->() { return reinterpret_cast<T*>(data->data); }
    UMockdevIoctlData* data;
};

}  // namespace

gboolean CUsbTestbed::Node::Ioctl(UMockdevIoctlClient* client)
{
    // The request is completed exactly once, here or in the early return for a removed device. The
    // helpers just set result and error, and a case that sets neither succeeds with 0.
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    long result = 0;
    int error = 0;
    std::lock_guard lock(mutex);
    // Creates the client's record on its first request, so that FulfilIn() and Unplug() find it
    // when they walk the map.
    clients[client];

    // After unplugging, a client must still be able to collect the URBs that Unplug() completed
    // with an error, so reaping and discarding go on. Other requests get ENODEV.
    const bool reaping = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    if (gone && !reaping && request != USBDEVFS_DISCARDURB) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        Resolved<std::uint32_t> caps(arg);
        *caps.operator->() = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
        break;
    }
    // A bound kernel driver is reported by its name and a claimed interface as "usbfs". A free one
    // gives ENODATA, the answer for an interface without a driver.
    case USBDEVFS_GETDRIVER: {
        Resolved<usbdevfs_getdriver> query(arg);
        const int interface = static_cast<int>(query->interface);
        if (interface >= chip->Chip().interfaces) {
            result = -1, error = EINVAL;
        } else if (chip->KernelDriverBound(interface)) {
            std::strcpy(query->driver, "ftdi_sio");
        } else if (claimedBy[static_cast<std::size_t>(interface)] != nullptr) {
            std::strcpy(query->driver, "usbfs");
        } else {
            result = -1, error = ENODATA;
        }
        break;
    }
    case USBDEVFS_IOCTL: {  // driver (dis)connection of one interface
        Resolved<usbdevfs_ioctl> command(arg);
        const int interface = command->ifno;
        if (interface < 0 || interface >= chip->Chip().interfaces) {
            result = -1, error = EINVAL;
        } else if (command->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
            if (chip->KernelDriverBound(interface))
                chip->SetKernelDriverBound(interface, false);
            else
                result = -1, error = ENODATA;
        } else if (command->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
            // The kernel driver cannot come back while a client holds the interface: the client
            // has to release it first and connect the driver afterwards.
            if (claimedBy[static_cast<std::size_t>(interface)] != nullptr)
                result = -1, error = EBUSY;
            else
                chip->SetKernelDriverBound(interface, true);
        } else {
            result = -1, error = ENOTTY;
        }
        break;
    }
    // Detaches the kernel driver and claims the interface in one request, with the lock held
    // throughout, so no other client can get in between. An existing claim gives EBUSY, even when
    // it is the caller's own.
    case USBDEVFS_DISCONNECT_CLAIM: {
        Resolved<usbdevfs_disconnect_claim> claim(arg);
        const auto interface = static_cast<int>(claim->interface);
        if (interface >= chip->Chip().interfaces) {
            result = -1, error = EINVAL;
        } else if (claimedBy[static_cast<std::size_t>(interface)] != nullptr) {
            result = -1, error = EBUSY;
        } else {
            chip->SetKernelDriverBound(interface, false);
            claimedBy[static_cast<std::size_t>(interface)] = client;
        }
        break;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        Resolved<unsigned int> which(arg);
        const auto interface = static_cast<int>(*which.operator->());
        if (interface >= chip->Chip().interfaces) {
            result = -1, error = EINVAL;
        } else if (request == USBDEVFS_CLAIMINTERFACE) {
            UMockdevIoctlClient*& holder = claimedBy[static_cast<std::size_t>(interface)];
            // The plain claim does not detach anything: a bound kernel driver blocks it. Claiming
            // again what the client already holds succeeds.
            if (chip->KernelDriverBound(interface) || (holder != nullptr && holder != client))
                result = -1, error = EBUSY;
            else
                holder = client;
        } else {
            UMockdevIoctlClient*& holder = claimedBy[static_cast<std::size_t>(interface)];
            // Covers another client's claim as well as a free interface, whose holder is null.
            // Releasing does not rebind the kernel driver; that takes a USBDEVFS_CONNECT.
            if (holder != client)
                result = -1, error = EINVAL;
            else
                holder = nullptr;
        }
        break;
    }
    case USBDEVFS_CONNECTINFO: {
        Resolved<usbdevfs_connectinfo> info(arg);
        info->devnum = 2;
        info->slow = 0;
        break;
    }
    // Accepted without effect on the emulated chip.
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESET:
    case USBDEVFS_RESETEP:
        break;
    case USBDEVFS_SUBMITURB:
        Submit(client, arg, result, error);
        break;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        Reap(client, arg, result, error);
        break;
    case USBDEVFS_DISCARDURB:
        Discard(client, arg, result, error);
        break;
    default:
        std::fprintf(stderr, "emulated USB device: ioctl 0x%lx not handled\n", request);
        result = -1, error = ENOTTY;
        break;
    }
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

void CUsbTestbed::Node::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg, long& result, int& error)
{
    Urb record;
    record.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(record.urb->data);
    // The buffer is a pointer inside the client's URB, so it is resolved at that field's offset
    // and for the length the URB gives. A control read of 18 bytes has a length of 26, setup
    // packet included.
    record.buffer =
        umockdev_ioctl_data_resolve(record.urb, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
    record.endpoint = urb->endpoint;
    const std::uint8_t* bytes = record.buffer->data;

    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        record.control = true;
        if (urb->buffer_length < 8) {
            Free(record);
            result = -1, error = EINVAL;
            return;
        }
        if (chip->Control(bytes, bytes + 8, record.in)) {
            // Bit 7 of the first setup byte means device to host: the count is then what the chip
            // returned. Otherwise the whole data stage counts as sent, so a request with just the
            // setup packet, length 8, gives 0.
            record.actual = (bytes[0] & 0x80) ? static_cast<int>(record.in.size()) : urb->buffer_length - 8;
        } else {
            // The ioctl itself succeeds; the client learns of the stall from the URB's status when
            // it reaps it. Clearing the data keeps Reap() from copying any.
            record.status = -EPIPE;  // a stall
            record.in.clear();
        }
        clients[client].completed.push_back(std::move(record));
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && (urb->endpoint & 0x80)) {
        clients[client].pendingIn.push_back(std::move(record));
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK) {
        chip->BulkOut(urb->endpoint, bytes, static_cast<std::size_t>(urb->buffer_length));
        record.actual = urb->buffer_length;
        clients[client].completed.push_back(std::move(record));
    } else {
        Free(record);
        result = -1, error = EINVAL;
        return;
    }
    // Runs after a write too: commands just given to the chip may have produced the answer that a
    // read submitted earlier is waiting for.
    FulfilIn();
}

// Offers the chip's data to the waiting reads, for each client in the order of submission. A read
// for which BulkIn() returns false stays pending and is tried again at the next submit or reap.
void CUsbTestbed::Node::FulfilIn()
{
    for (auto& [client, state] : clients) {
        for (auto urb = state.pendingIn.begin(); urb != state.pendingIn.end();) {
            // A discarded read whose cancel is held back must not swallow data meant for a later
            // read.
            if (urb->cancelled) {
                ++urb;
                continue;
            }
            // The client's buffer length is passed as the limit because Reap() copies the whole of
            // urb->in into that buffer.
            const auto capacity = static_cast<std::size_t>(reinterpret_cast<usbdevfs_urb*>(urb->urb->data)->buffer_length);
            if (!chip->BulkIn(urb->endpoint, capacity, urb->in)) {
                ++urb;
                continue;
            }
            urb->actual = static_cast<int>(urb->in.size());
            state.completed.push_back(std::move(*urb));
            urb = state.pendingIn.erase(urb);
        }
    }
}

void CUsbTestbed::Node::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, long& result, int& error)
{
    if (!gone)
        FulfilIn();  // answers the chip held back (latency timer) may be due by now
    Client& state = clients[client];
    if (state.completed.empty()) {
        // EAGAIN tells the client that nothing has completed yet. Once the device is gone and the
        // queue is drained, ENODEV tells it that nothing more will come.
        result = -1, error = gone ? ENODEV : EAGAIN;
        return;
    }
    Urb record = std::move(state.completed.front());
    state.completed.pop_front();
    auto* urb = reinterpret_cast<usbdevfs_urb*>(record.urb->data);
    urb->status = record.status;
    urb->actual_length = record.actual;
    // The data of a control transfer belongs behind the setup packet: 18 bytes go to offsets 8 to
    // 25 of the buffer. Bulk data starts at 0.
    if (!record.in.empty())
        std::memcpy(record.buffer->data + (record.control ? 8 : 0), record.in.data(), record.in.size());
    // The argument points at the caller's URB pointer variable, which gets the reaped URB.
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    // Has to come before Free(), which clears record.urb.
    umockdev_ioctl_data_set_ptr(slot, 0, record.urb);
    g_object_unref(slot);
    Free(record);
}

void CUsbTestbed::Node::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg, long& result, int& error)
{
    // Here the argument is the address of the URB in the client's memory, not a structure to
    // resolve. It is compared with the client address kept with each pending URB.
    gulong address = 0;
    std::memcpy(&address, arg->data, sizeof address);
    Client& state = clients[client];
    for (auto urb = state.pendingIn.begin(); urb != state.pendingIn.end(); ++urb) {
        if (urb->urb->client_addr == address) {
            // The discard reports success, but the URB stays in pendingIn, marked, until
            // HoldCancels() is switched off or the device is unplugged. This stretches the time
            // between a cancel and its completion.
            if (holdCancels) {
                urb->cancelled = true;
                return;
            }
            // A cancelled URB still has to be reaped, so it joins the completed queue with an
            // error status and no data.
            urb->status = -ENOENT;  // cancelled
            urb->actual = 0;
            urb->in.clear();
            state.completed.push_back(std::move(*urb));
            // erase() invalidates the iterator, which is why the loop is left at once.
            state.pendingIn.erase(urb);
            return;
        }
    }
    result = -1, error = EINVAL;  // already completed
}

void CUsbTestbed::Node::Vanished(UMockdevIoctlClient* client)
{
    std::lock_guard lock(mutex);
    const auto found = clients.find(client);
    if (found != clients.end()) {
        for (Urb& urb : found->second.pendingIn)
            Free(urb);
        for (Urb& urb : found->second.completed)
            Free(urb);
        // The map's key is a raw pointer; a stale record could otherwise be taken for that of a
        // later client at the same address.
        clients.erase(found);
    }
    for (UMockdevIoctlClient*& holder : claimedBy)
        if (holder == client)
            holder = nullptr;  // closing the file releases its interfaces
}

CUsbTestbed::CUsbTestbed() : m_testbed(umockdev_testbed_new()) {}

CUsbTestbed::~CUsbTestbed()
{
    for (auto& node : m_nodes) {
        // Unplug() has already removed a gone device from the testbed, so just the others are
        // detached.
        if (!node->gone)
            umockdev_testbed_detach_ioctl(m_testbed, node->devnode.c_str(), nullptr);
        // The handlers carry the raw node pointer, so they are disconnected before the Node is
        // destroyed along with m_nodes.
        g_signal_handlers_disconnect_by_data(node->handler, node.get());
        g_clear_object(&node->handler);
        std::lock_guard lock(node->mutex);
        for (auto& [client, state] : node->clients) {
            for (Urb& urb : state.pendingIn)
                Free(urb);
            for (Urb& urb : state.completed)
                Free(urb);
        }
    }
    // Comes last because the detaching above still needs the testbed.
    g_clear_object(&m_testbed);
}

bool CUsbTestbed::Available()
{
    // umockdev_in_mock_environment() answers only once a testbed exists; the preload list tells.
    const char* preload = std::getenv("LD_PRELOAD");
    // LD_PRELOAD may name several libraries, with or without their paths, hence the search for a
    // part of the text.
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

// The returned reference stays valid until the testbed is destroyed, even after Unplug(), because
// the node is kept in m_nodes.
CEmulatedFtdi& CUsbTestbed::Plug(EmulatedChip chip, EmulatedStrings strings, bool sysfsStrings)
{
    auto node = std::make_unique<Node>();
    // Unplugged nodes still count, so numbers are not reused. The first device gets devnum 2, the
    // node /dev/bus/usb/001/002, the name "1-1" and the device number 189:1.
    const int devnum = static_cast<int>(m_nodes.size()) + 2;  // 1 is the root hub
    char devnode[32];
    std::snprintf(devnode, sizeof devnode, "/dev/bus/usb/001/%03d", devnum);
    node->devnode = devnode;
    node->claimedBy.assign(static_cast<std::size_t>(chip.interfaces), nullptr);
    node->chip = std::make_unique<CEmulatedFtdi>(chip, strings);

    const std::string name = "1-" + std::to_string(m_nodes.size() + 1);
    const std::string devnumText = std::to_string(devnum);
    const std::string majorMinor = "189:" + std::to_string(devnum - 1);  // usb_device nodes; umockdev makes one
    char vendor[8], product[8];
    std::snprintf(vendor, sizeof vendor, "%04x", 0x0403);
    std::snprintf(product, sizeof product, "%04x", chip.productId);
    // Name and value pairs, ended by a null. The list borrows its pointers, so the number texts
    // are named variables that live until the device has been added.
    std::vector<const char*> attributes = {"busnum",
                                           "1",
                                           "devnum",
                                           devnumText.c_str(),
                                           "speed",
                                           chip.packetSize == 512 ? "480" : "12",
                                           "bConfigurationValue",
                                           "1",
                                           "idVendor",
                                           vendor,
                                           "idProduct",
                                           product,
                                           "dev",
                                           majorMinor.c_str()};
    if (sysfsStrings) {
        attributes.insert(attributes.end(), {"manufacturer", strings.manufacturer.c_str(), "product", strings.product.c_str()});
        // An empty serial number leaves the attribute out altogether instead of adding an empty
        // one.
        if (!strings.serial.empty())
            attributes.insert(attributes.end(), {"serial", strings.serial.c_str()});
    }
    attributes.push_back(nullptr);
    // DEVNUM points at the last three characters of the node's path, "002" for the first device.
    const char* properties[] = {
        "DEVNAME", devnode, "DEVTYPE", "usb_device", "BUSNUM", "001", "DEVNUM", devnode + std::strlen(devnode) - 3, nullptr};
    gchar* syspath = umockdev_testbed_add_devicev(m_testbed, "usb", name.c_str(), nullptr, const_cast<gchar**>(attributes.data()),
                                                  const_cast<gchar**>(properties));
    node->syspath = syspath;
    g_free(syspath);
    std::vector<std::uint8_t> descriptors = node->chip->Descriptors();
    umockdev_testbed_set_attribute_binary(m_testbed, node->syspath.c_str(), "descriptors", descriptors.data(),
                                          static_cast<gint>(descriptors.size()));

    // The node itself, which the preload library redirects to and answers ioctls on.
    gchar* root = umockdev_testbed_get_root_dir(m_testbed);
    // The path on disk lies below the testbed's own root directory, not in the real /dev.
    const std::string file = std::string(root) + node->devnode;
    g_free(root);
    g_mkdir_with_parents(file.substr(0, file.rfind('/')).c_str(), 0755);
    g_file_set_contents(file.c_str(), "", 0, nullptr);

    node->handler = umockdev_ioctl_base_new();
    // The signals are connected before the handler is attached to the node, so the first ioctl
    // already finds its receiver.
    g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(OnIoctl), node.get());
    g_signal_connect(node->handler, "client-vanished", G_CALLBACK(OnVanished), node.get());
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_testbed, node->devnode.c_str(), node->handler, &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev cannot emulate " + node->devnode + ": " + message);
    }
    // Adding the device sent its "add" uevent before its descriptors and node were there; the
    // real one comes once the device is complete, so send it again now (libusb takes a device
    // it already knows only once).
    const std::string added = node->syspath;
    // The move leaves node null, which is why the path was copied into added beforehand.
    m_nodes.push_back(std::move(node));
    umockdev_testbed_uevent(m_testbed, added.c_str(), "add");
    return *m_nodes.back()->chip;
}

// Devices are matched by address, so the argument must be the reference Plug() returned and not a
// copy. Unplugged devices are still found.
CUsbTestbed::Node& CUsbTestbed::NodeOf(const CEmulatedFtdi& device) const
{
    for (const auto& node : m_nodes)
        if (node->chip.get() == &device)
            return *node;
    throw std::logic_error("not a device of this testbed");
}

void CUsbTestbed::Unplug(const CEmulatedFtdi& device)
{
    Node& node = NodeOf(device);
    {
        // Setting gone and emptying the queues under one lock keeps a submit from adding a read in
        // between that would not complete. The lock ends before the uevent, since a client
        // reacting to it may send ioctls that need the mutex.
        std::lock_guard lock(node.mutex);
        node.gone = true;
        for (auto& [client, state] : node.clients) {
            // Reads with a held cancel are included and end with ENODEV as well. URBs that had
            // completed earlier keep their results and are reaped first.
            for (Urb& urb : state.pendingIn) {
                urb.status = -ENODEV;
                urb.actual = 0;
                urb.in.clear();
                state.completed.push_back(std::move(urb));
            }
            // Drops the moved-from records without Free(), as their references now belong to the
            // completed queue.
            state.pendingIn.clear();
        }
    }
    // The kernel's "remove" uevent, while the device's attributes are still there to read:
    // removing the device from sysfs sends none.
    umockdev_testbed_uevent(m_testbed, node.syspath.c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, node.syspath.c_str());
}

void CUsbTestbed::HoldCancels(const CEmulatedFtdi& device, bool hold)
{
    Node& node = NodeOf(device);
    std::lock_guard lock(node.mutex);
    node.holdCancels = hold;
    if (hold)
        return;
    // Switching the hold off completes the marked reads in their order of submission, just as
    // Discard() would have done at once. Reads that were not discarded go on waiting.
    for (auto& [client, state] : node.clients) {
        for (auto urb = state.pendingIn.begin(); urb != state.pendingIn.end();) {
            if (!urb->cancelled) {
                ++urb;
                continue;
            }
            urb->status = -ENOENT;
            urb->actual = 0;
            urb->in.clear();
            state.completed.push_back(std::move(*urb));
            urb = state.pendingIn.erase(urb);
        }
    }
}

std::string CUsbTestbed::DeviceNode(const CEmulatedFtdi& device) const { return NodeOf(device).devnode; }

bool CUsbTestbed::Claimed(const CEmulatedFtdi& device, int interface) const
{
    Node& node = NodeOf(device);
    std::lock_guard lock(node.mutex);
    // at() throws std::out_of_range for an interface the chip does not have; a negative number
    // becomes a huge index and throws too.
    return node.claimedBy.at(static_cast<std::size_t>(interface)) != nullptr;
}

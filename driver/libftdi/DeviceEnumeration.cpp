#include "DeviceEnumeration.h"

#include "StatusMapping.h"
#include "SysfsStrings.h"
#include "port/Chips.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFtdiVendor = 0x0403;

// Longer than any USB string descriptor (at most 126 characters), so nothing is cut here.
constexpr int kStringBuffer = 256;

// Reads one USB string through libftdi on a handle opened for the purpose. Returns a libusb
// error when the device cannot be opened or the string not read.
int ReadUsbString(ftdi_context* ftdi, libusb_device* device, bool serial, std::string& text)
{
    if (ftdi->usb_dev == nullptr) {
        libusb_device_handle* handle = nullptr;
        const int opened = libusb_open(device, &handle);
        if (opened != LIBUSB_SUCCESS)
            return opened;
        ftdi->usb_dev = handle;  // ftdi_usb_get_strings2 reads on it and leaves it open on success
    }
    char buffer[kStringBuffer] = {};
    const int result = serial ? ftdi_usb_get_strings2(ftdi, device, nullptr, 0, nullptr, 0, buffer, sizeof buffer)
                              : ftdi_usb_get_strings2(ftdi, device, nullptr, 0, buffer, sizeof buffer, nullptr, 0);
    if (result != 0)
        return LIBUSB_ERROR_IO;  // libftdi has closed the handle
    text = buffer;
    return LIBUSB_SUCCESS;
}

// Appends the devices with the chip table's extra product ids, in nodes ftdi_list_free frees.
void AppendExtraProducts(ftdi_context* ftdi, ftdi_device_list*& list)
{
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(ftdi->usb_ctx, &devices);
    if (count < 0)
        return;
    ftdi_device_list** tail = &list;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != LIBUSB_SUCCESS || descriptor.idVendor != kFtdiVendor)
            continue;
        const auto extra = port::ExtraProductIds();
        if (std::find(extra.begin(), extra.end(), descriptor.idProduct) == extra.end())
            continue;
        auto* node = static_cast<ftdi_device_list*>(std::malloc(sizeof(ftdi_device_list)));
        if (node == nullptr)
            break;
        node->next = nullptr;
        node->dev = libusb_ref_device(devices[i]);
        *tail = node;
        tail = &node->next;
    }
    libusb_free_device_list(devices, 1);
}

void CloseHandle(ftdi_context* ftdi)
{
    if (ftdi->usb_dev != nullptr) {
        libusb_close(ftdi->usb_dev);
        ftdi->usb_dev = nullptr;
    }
}

}  // namespace

std::string InterfaceText(const std::string& base, int interfaceCount, int interfaceIndex, bool spaced)
{
    const std::size_t room = kFtTextFieldSize - 1;
    if (interfaceCount <= 1)
        return base.substr(0, room);
    const std::string suffix = std::string(spaced ? " " : "") + static_cast<char>('A' + interfaceIndex);
    return base.substr(0, room - suffix.size()) + suffix;
}

void CopyTextField(char* field, const std::string& text)
{
    std::memset(field, 0, kFtTextFieldSize);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), kFtTextFieldSize - 1));
}

std::string UsbLocation(libusb_device* device)
{
    std::uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth <= 0)
        return {};
    std::string name = std::to_string(libusb_get_bus_number(device)) + "-";
    for (int i = 0; i < depth; ++i)
        name += (i > 0 ? "." : "") + std::to_string(ports[i]);
    return name;
}

CFtdiEnumeration::~CFtdiEnumeration() { Release(); }

void CFtdiEnumeration::Release()
{
    for (const FtdiInterfaceEntry& entry : m_entries)
        if (entry.interfaceIndex == 0)
            libusb_unref_device(entry.device);
    m_entries.clear();
}

FT_STATUS CFtdiEnumeration::Enumerate(ftdi_context* ftdi)
{
    Release();
    // libftdi's own search covers the standard product ids up to the FT230X's; the HP/HA
    // chips' (which the udev rule grants as well) are added from one more pass over the bus.
    ftdi_device_list* list = nullptr;
    const int found = ftdi_usb_find_all(ftdi, &list, 0, 0);
    if (found < 0) {
        ftdi_list_free(&list);
        return StatusFromFtdi(FtdiCall::FindAll, found);
    }
    AppendExtraProducts(ftdi, list);

    for (ftdi_device_list* node = list; node != nullptr; node = node->next) {
        libusb_device* device = node->dev;
        int interfaces = 1;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_config_descriptor(device, 0, &config) == LIBUSB_SUCCESS) {
            interfaces = config->bNumInterfaces > 0 ? config->bNumInterfaces : 1;
            libusb_free_config_descriptor(config);
        }
        if (interfaces > 4)
            interfaces = 4;  // FTDI chips have interfaces A to D at most

        std::string product, serial;
        int error = ReadUsbString(ftdi, device, false, product);
        if (error != LIBUSB_SUCCESS)
            product = SysfsDeviceAttribute(UsbLocation(device), "product");
        const int serialError = ReadUsbString(ftdi, device, true, serial);
        if (serialError != LIBUSB_SUCCESS)
            serial = SysfsDeviceAttribute(UsbLocation(device), "serial");
        if (error == LIBUSB_SUCCESS)
            error = serialError;
        CloseHandle(ftdi);

        libusb_device_descriptor descriptor{};
        const std::string chip =
            libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS ? port::ChipOfRelease(descriptor.bcdDevice) : "";
        const std::string location = UsbLocation(device);

        libusb_ref_device(device);  // once per device; released with its interface A entry
        for (int i = 0; i < interfaces; ++i) {
            FtdiInterfaceEntry entry;
            entry.device = device;
            entry.interfaceIndex = i;
            entry.description = InterfaceText(product, interfaces, i, true);
            entry.serialNumber = InterfaceText(serial, interfaces, i, false);
            entry.stringError = error;
            entry.chip = chip;
            entry.usbLocation = location;
            m_entries.push_back(std::move(entry));
        }
    }
    ftdi_list_free(&list);
    return FT_OK;
}

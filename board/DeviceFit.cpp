/*
 * Matches a listed device against the fields a board file gives, words those fields for messages,
 * and builds the naming functions a board is resolved with. DeviceFits and SpecText both treat a
 * field that is not given as no constraint, so an empty spec fits every device and reads "any
 * device". The functions NamingOf returns carry their own copy of the port, so they outlast the
 * reference passed in.
 */
#include "DeviceFit.h"

#include <cctype>

namespace board {

namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool MultiInterface(const port::ChipInfo& chip) { return chip.type == "FT2232H" || chip.type == "FT4232H" || chip.type == "FT2232D"; }

}  // namespace

bool DeviceFits(const ListedIdentity& device, const DeviceSpec& spec)
{
    const char letter = device.chip.interfaceLetter;
    const bool multi = MultiInterface(device.chip);
    // The letter counts only on the multi-interface types: serial "AB" fits a listed "ABA" with
    // interface letter A on an FT2232H, but not on an FT232H.
    if (spec.serial && device.serial != *spec.serial && !(multi && device.serial == *spec.serial + letter))
        return false;
    if (spec.description && device.description != *spec.description &&
        !(multi && device.description == *spec.description + " " + letter))
        return false;
    if (spec.usb && device.usbLocation != *spec.usb)
        return false;
    if (spec.interfaceLetter && letter != *spec.interfaceLetter)
        return false;
    if (spec.chip && Upper(*spec.chip) != Upper(device.chip.type))
        return false;
    return true;
}

std::string SpecText(const DeviceSpec& spec)
{
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (spec.serial)
        add("serial " + *spec.serial);
    if (spec.description)
        add("\"" + *spec.description + "\"");
    if (spec.usb)
        add("usb " + *spec.usb);
    if (spec.interfaceLetter)
        add("interface " + std::string(1, *spec.interfaceLetter));
    if (spec.chip)
        add(*spec.chip);
    return text.empty() ? "any device" : text;
}

PinNaming NamingOf(const port::PortModel& port)
{
    PinNaming naming;
    naming.chip = port.chip.type == "unknown" ? "chip" : port.chip.type;
    naming.parse = [port](std::string_view name) {
        const auto pin = port::ParsePin(name, port);
        // The port's own layout goes first. A name known only to the 16-pin layout still gets a
        // number, which naming.present can then refuse.
        return pin || !port::IsMpsse(port.kind) ? pin : port::ParsePin(name, port::Mpsse16PortOf(port.chip));
    };
    naming.present = [port](int pin) { return port.Has(pin); };
    naming.name = [port](int pin) { return port::ChipPinName(pin, port); };
    return naming;
}

}  // namespace board

#include "AccessHint.h"

#include <cstdio>

std::string PrintableText(const std::string& text)
{
    std::string printable = text;
    for (char& c : printable) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return printable;
}

std::string AccessDeniedHint(const std::string& what, const std::string& detail)
{
    std::string text = "pinvane: " + PrintableText(what) + ": access to the USB device denied";
    if (!detail.empty())
        text += " (" + PrintableText(detail) + ")";
    text +=
        ".\n"
        "pinvane: the udev rule 70-pinvane.rules grants access to FTDI devices. The pinvane package\n"
        "pinvane: installs it as /usr/lib/udev/rules.d/70-pinvane.rules; for a build from source,\n"
        "pinvane: copy res/linux/70-pinvane.rules from the source to /etc/udev/rules.d/. Then run\n"
        "pinvane:     sudo udevadm control --reload-rules && sudo udevadm trigger\n"
        "pinvane: and unplug and replug the device.\n"
        "pinvane: The rule's TAG+=\"uaccess\" grants access only to the active local session: over\n"
        "pinvane: ssh or from another session, use a group rule or run as that session's user.\n";
    return text;
}

void PrintAccessDeniedHint(const std::string& what, const std::string& detail)
{
    std::fputs(AccessDeniedHint(what, detail).c_str(), stderr);
}

#include "AccessHint.h"

#include <cstdio>

std::string AccessDeniedHint(const std::string& what, const std::string& detail)
{
    std::string text = "pinvane: " + what + ": access to the USB device denied";
    if (!detail.empty())
        text += " (" + detail + ")";
    text +=
        ".\n"
        "pinvane: the udev rule 70-pinvane.rules grants access to FTDI devices. Install the pinvane\n"
        "pinvane: package, or copy res/linux/70-pinvane.rules to /etc/udev/rules.d/, then run\n"
        "pinvane:     sudo udevadm control --reload-rules && sudo udevadm trigger\n"
        "pinvane: and unplug and replug the device.\n";
    return text;
}

void PrintAccessDeniedHint(const std::string& what, const std::string& detail)
{
    std::fputs(AccessDeniedHint(what, detail).c_str(), stderr);
}

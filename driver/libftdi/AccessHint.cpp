/*
 * Composes the message for a refused USB device: AccessDeniedHint puts the failure on the first
 * line and appends AccessFixSteps, whose wording depends on whether the rule file exists at the
 * time of the call. PrintAccessDeniedHint passes the result to Notice.
 */
#include "AccessHint.h"

#include "driver/Notice.h"

#include <filesystem>
#include <system_error>

#ifndef PINVANE_UDEV_RULES_PATH
// Used only when the build defines no path of its own; it equals kPackaged below, so both checks
// then look at the same file.
#define PINVANE_UDEV_RULES_PATH "/usr/lib/udev/rules.d"
#endif

std::string UdevRulesDirectory() { return PINVANE_UDEV_RULES_PATH; }

std::string AccessDeniedHint(const std::string& what, const std::string& detail)
{
    std::string text = PrintableText(what) + ": access to the USB device denied";
    if (!detail.empty())
        text += " (" + PrintableText(detail) + ")";
    return text + ".\n" + AccessFixSteps();
}

std::string AccessFixSteps()
{
    constexpr const char* kRule = "70-pinvane.rules";
    constexpr const char* kPackaged = "/usr/lib/udev/rules.d";
    const std::string built = UdevRulesDirectory();
    // Passing an error_code keeps exists from throwing; a path that cannot be examined counts as
    // not installed.
    std::error_code ignored;
    const bool atBuilt = std::filesystem::exists(built + "/" + kRule, ignored);
    const bool atPackaged = std::filesystem::exists(std::string(kPackaged) + "/" + kRule, ignored);

    std::string text = "  The udev rule " + std::string(kRule) + " grants access to FTDI devices. ";
    if (atBuilt || atPackaged) {
        // When both copies exist, the one in this build's directory is named.
        text += "It is installed as\n      " + (atBuilt ? built : std::string(kPackaged)) + "/" + kRule + "\n";
    } else {
        text += "It is not installed: this\n  build's `sudo cmake --install` puts it in " + built + ",\n";
        // Skipped when both directories are the same, so that one path is not offered twice.
        if (built != kPackaged)
            text += "  the pinvane package in " + std::string(kPackaged) + ",\n";
        text += "  or copy res/linux/" + std::string(kRule) + " from the source to /etc/udev/rules.d/.\n";
    }
    text += "  Then run\n"
            "      sudo udevadm control --reload-rules && sudo udevadm trigger\n"
            "  and unplug and replug the device.\n"
            "  The rule's TAG+=\"uaccess\" grants access only to the active local session: over\n"
            "  ssh or from another session, use a group rule or run as that session's user.";
    return text;
}

void PrintAccessDeniedHint(const std::string& what, const std::string& detail) { Notice(AccessDeniedHint(what, detail)); }

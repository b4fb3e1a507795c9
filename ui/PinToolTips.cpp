/*
 * Joins the lines that are set; a pin name alone gives an empty string.
 */
#include "PinToolTips.h"

std::string PinToolTip(const PinToolTipLines& lines)
{
    if (!lines.net && !lines.port && !lines.eeprom)
        return {};
    std::string text = lines.pin;
    if (lines.net)
        text += (text.empty() ? "" : ": ") + *lines.net;
    // Without a pin name, the first line gets no leading break.
    for (const std::optional<std::string>* line : {&lines.port, &lines.eeprom}) {
        if (*line)
            text += (text.empty() ? "" : "\n") + **line;
    }
    return text;
}

/*
 * Copies a text byte by byte, putting '?' in place of control characters.
 */
#include "PrintableText.h"

std::string PrintableText(const std::string& text)
{
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // 0xC2 also leads printable characters, so the second byte decides: C2 9B becomes a single
        // '?', while C2 A9 is kept.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                printable += '?';
                ++i;
                continue;
            }
        }
        printable += byte < 0x20 || byte == 0x7F ? '?' : text[i];
    }
    return printable;
}

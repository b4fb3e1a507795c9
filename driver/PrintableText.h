#pragma once
// Text from outside (device strings, sysfs contents, scenario files) on its way to a terminal.
#include <string>

// The text with every control character replaced by '?': the bytes below 0x20, 0x7F, and the
// C1 controls U+0080 to U+009F written in UTF-8, so that it reaches the terminal only as text,
// never as an escape sequence. Other bytes above 0x7F are left alone.
std::string PrintableText(const std::string& text);

// Device strings as USB descriptors or sysfs give them (any length, not UTF-8, control bytes):
// the listed text of each interface, its copy into the driver's text field, and what of it
// reaches the terminal.
#include "FuzzCheck.h"

#include "driver/FtTypes.h"
#include "driver/PrintableText.h"
#include "driver/libftdi/AccessHint.h"
#include "driver/libftdi/DeviceEnumeration.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int interfaces = 1 + (data[0] & 3);
    const bool spaced = (data[0] & 4) != 0;
    const std::string base(reinterpret_cast<const char*>(data + 1), size - 1);

    for (int index = 0; index < interfaces; ++index) {
        const std::string text = InterfaceText(base, interfaces, index, spaced);
        FUZZ_CHECK(text.size() < kFtTextFieldSize);
        if (interfaces > 1)
            FUZZ_CHECK(text.back() == static_cast<char>('A' + index));

        char field[kFtTextFieldSize];
        std::memset(field, 0x55, sizeof field);
        CopyTextField(field, text);
        FUZZ_CHECK(field[kFtTextFieldSize - 1] == '\0');
        FUZZ_CHECK(std::strlen(field) <= text.size());
    }

    const std::string printable = PrintableText(base);
    for (std::size_t i = 0; i < printable.size(); ++i) {
        const auto byte = static_cast<unsigned char>(printable[i]);
        FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
        if (byte == 0xC2 && i + 1 < printable.size())
            FUZZ_CHECK(static_cast<unsigned char>(printable[i + 1]) >= 0xA0 ||
                       static_cast<unsigned char>(printable[i + 1]) < 0x80);
    }
    const std::string hint = AccessDeniedHint(base, base);
    FUZZ_CHECK(hint.find('\x1b') == std::string::npos);
    return 0;
}

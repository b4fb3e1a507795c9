/*
 * Turns a driver status into a thrown exception and an exception into readable text. CheckStatus
 * is the way in; the text is put together only when asked for, from the stored status and function
 * name.
 */
#include "FtException.h"

#include "MessageBox.h"

#include <array>
#include <cstdio>

namespace {

// Indexed by the status number, so the order must follow the FT_STATUS values.
constexpr std::array<const char*, 19> kStatusNames = {
    "FT_OK",
    "FT_INVALID_HANDLE",
    "FT_DEVICE_NOT_FOUND",
    "FT_DEVICE_NOT_OPENED",
    "FT_IO_ERROR",
    "FT_INSUFFICIENT_RESOURCES",
    "FT_INVALID_PARAMETER",
    "FT_INVALID_BAUD_RATE",
    "FT_DEVICE_NOT_OPENED_FOR_ERASE",
    "FT_DEVICE_NOT_OPENED_FOR_WRITE",
    "FT_FAILED_TO_WRITE_DEVICE",
    "FT_EEPROM_READ_FAILED",
    "FT_EEPROM_WRITE_FAILED",
    "FT_EEPROM_ERASE_FAILED",
    "FT_EEPROM_NOT_PRESENT",
    "FT_EEPROM_NOT_PROGRAMMED",
    "FT_INVALID_ARGS",
    "FT_NOT_SUPPORTED",
    "FT_OTHER_ERROR",
};

}  // namespace

CFtException::CFtException(FT_STATUS status, const char* function)
    : m_status(status), m_function(function != nullptr ? function : "")
{
}

CFtException::~CFtException() = default;

const char* CFtException::StatusName(FT_STATUS status)
{
    return status < kStatusNames.size() ? kStatusNames[status] : "undefined FT_STATUS value.";
}

std::string CFtException::GetErrorText() const
{
    const char* name = StatusName(m_status);
    const int number = static_cast<int>(m_status);  // printed signed: all bits set shows as -1
    // The first call only measures and the second writes; the + 1 makes room for the terminator
    // that the string already keeps. FT_Write with status 4 gives "FT_Write : FT_IO_ERROR
    // (Sta=4)".
    const int length = std::snprintf(nullptr, 0, "%s : %s (Sta=%d)", m_function.c_str(), name, number);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%s : %s (Sta=%d)", m_function.c_str(), name, number);
    return text;
}

int CFtException::ReportError(unsigned type) const { return AppMessageBox(GetErrorText(), type); }

FT_STATUS CheckStatus(FT_STATUS status, const char* function, bool raise)
{
    if (!raise || status == FT_OK)
        return status;
    throw new CFtException(status, function);
}

/*
 * Turns each device operation into one call on the current driver, passes the status through
 * CheckStatus and hands back the status or the data. The open handle is the only state, and
 * ClosedHandle() marks it as closed. The driver is looked up anew at each call, so the one that
 * opened a handle must still be installed when the handle is used or closed.
 */
#include "FtDevice.h"

#include "FtDriver.h"
#include "FtException.h"
#include "PortAccess.h"

CFtDevice::CFtDevice() : m_handle(ClosedHandle()) {}

CFtDevice::~CFtDevice()
{
    if (m_handle == ClosedHandle())
        return;
    // A failed close is dropped: there is nobody left to tell.
    if (CheckStatus(FtDriver().FT_Close(m_handle), "FT_Close", false) == FT_OK)
        m_handle = ClosedHandle();
}

bool CFtDevice::IsOpen() const { return m_handle != ClosedHandle(); }

FT_STATUS CFtDevice::OpenEx(const void* name, std::uint32_t flags)
{
    // The driver leaves the handle untouched when it fails, so a failed open stays closed.
    return CheckStatus(FtDriver().FT_OpenEx(name, flags, &m_handle), "FT_OpenEx", true);
}

FT_STATUS CFtDevice::Close()
{
    // Does not raise. After a failure the handle is kept, so IsOpen stays true and the destructor
    // tries to close it once more.
    const FT_STATUS status = CheckStatus(FtDriver().FT_Close(m_handle), "FT_Close", false);
    if (status == FT_OK)
        m_handle = ClosedHandle();
    return status;
}

FT_STATUS CFtDevice::ResetDevice() { return CheckStatus(FtDriver().FT_ResetDevice(m_handle), "FT_ResetDevice", true); }

FT_STATUS CFtDevice::Purge(std::uint32_t mask) { return CheckStatus(FtDriver().FT_Purge(m_handle, mask), "FT_Purge", true); }

FT_STATUS CFtDevice::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs)
{
    return CheckStatus(FtDriver().FT_SetTimeouts(m_handle, readMs, writeMs), "FT_SetTimeouts", true);
}

FT_STATUS CFtDevice::SetLatencyTimer(std::uint8_t latencyMs)
{
    return CheckStatus(FtDriver().FT_SetLatencyTimer(m_handle, latencyMs), "FT_SetLatencyTimer", true);
}

FT_STATUS CFtDevice::SetBitMode(std::uint8_t mask, std::uint8_t mode)
{
    return CheckStatus(FtDriver().FT_SetBitMode(m_handle, mask, mode), "FT_SetBitMode", true);
}

std::uint32_t CFtDevice::Write(const void* buffer, std::uint32_t length)
{
    std::uint32_t written = 0;
    CheckStatus(FtDriver().FT_Write(m_handle, buffer, length, &written), "FT_Write", true);
    return written;
}

// The count of bytes written is dropped; only a failing status shows that something went wrong.
FT_STATUS CFtDevice::WriteByte(std::uint8_t value)
{
    std::uint32_t written = 0;
    return CheckStatus(FtDriver().FT_Write(m_handle, &value, 1, &written), "FT_Write", true);
}

std::uint8_t CFtDevice::ReadByte()
{
    // Stays 0 when the driver reports success without storing a byte, so callers can't tell that
    // from a received 0.
    std::uint8_t value = 0;
    std::uint32_t read = 0;
    CheckStatus(FtDriver().FT_Read(m_handle, &value, 1, &read), "FT_Read", true);
    return value;
}

std::uint32_t CFtDevice::Read(void* buffer, std::uint32_t length)
{
    std::uint32_t read = 0;
    CheckStatus(FtDriver().FT_Read(m_handle, buffer, length, &read), "FT_Read", true);
    return read;
}

std::uint32_t CFtDevice::GetQueueStatus()
{
    std::uint32_t queued = 0;
    CheckStatus(FtDriver().FT_GetQueueStatus(m_handle, &queued), "FT_GetQueueStatus", true);
    return queued;
}

namespace {

// Null when the current driver doesn't implement the additional calls; both callers turn that into
// FT_NOT_SUPPORTED.
IFtPortAccess* PortAccess() { return dynamic_cast<IFtPortAccess*>(&FtDriver()); }

}  // namespace

std::uint8_t CFtDevice::GetBitMode()
{
    std::uint8_t pins = 0;
    IFtPortAccess* access = PortAccess();
    CheckStatus(access != nullptr ? access->FT_GetBitMode(m_handle, &pins) : FT_NOT_SUPPORTED, "FT_GetBitMode", true);
    return pins;
}

FT_STATUS CFtDevice::ReadEeprom(std::vector<std::uint8_t>& image)
{
    image.clear();
    IFtPortAccess* access = PortAccess();
    const FT_STATUS status = access != nullptr ? access->ReadEeprom(m_handle, image) : FT_NOT_SUPPORTED;
    // A missing or blank EEPROM is an ordinary answer and is returned for the caller to handle;
    // other failures raise.
    if (status == FT_EEPROM_NOT_PRESENT || status == FT_EEPROM_NOT_PROGRAMMED)
        return status;
    return CheckStatus(status, "FT_ReadEE", true);
}

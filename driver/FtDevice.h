#pragma once
// The channel to one device: one driver handle, one operation per driver call, every status
// checked with the call's own name. It owns the handle and closes it when destroyed.
#include "FtDeviceInfo.h"
#include "FtTypes.h"

#include <vector>

class CFtDevice {
public:
    CFtDevice();
    virtual ~CFtDevice();

    CFtDevice(const CFtDevice&) = delete;
    CFtDevice& operator=(const CFtDevice&) = delete;

    bool IsOpen() const;

    // Every operation below raises CFtException on a failing status, except Close.
    FT_STATUS OpenEx(const void* name, std::uint32_t flags);
    FT_STATUS Close();
    FT_STATUS ResetDevice();
    FT_STATUS Purge(std::uint32_t mask);
    FT_STATUS SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs);
    FT_STATUS SetLatencyTimer(std::uint8_t latencyMs);
    FT_STATUS SetBitMode(std::uint8_t mask, std::uint8_t mode);
    std::uint32_t Write(const void* buffer, std::uint32_t length);  // the driver's count of bytes written
    FT_STATUS WriteByte(std::uint8_t value);
    std::uint8_t ReadByte();
    // Waits up to the read time-out for `length` bytes; returns how many came.
    std::uint32_t Read(void* buffer, std::uint32_t length);
    std::uint32_t GetQueueStatus();  // received bytes waiting

    // Beyond the eleven calls (driver/PortAccess.h); FT_NOT_SUPPORTED, raised, where the
    // backend lacks them.
    std::uint8_t GetBitMode();  // the pins' levels now
    // Raises only when the EEPROM cannot be read at all; returns the status otherwise.
    FT_STATUS ReadEeprom(std::vector<std::uint8_t>& image);

    // Lists the attached devices into `capacity` entries; always returns 0. attached, where
    // given, receives the driver's count of devices, which may be more than the capacity.
    static std::int32_t ListDevices(FtDeviceInfo* entries, std::int32_t capacity, std::uint32_t* attached = nullptr);
    // Every attached device, as many as the driver counts.
    static std::vector<FtDeviceInfo> ListAllDevices();

    FT_HANDLE m_handle;
};

#pragma once
// The eleven driver calls over libftdi1, with the vendor driver's semantics. A handle names
// one open channel; an unknown or closed handle gives FT_INVALID_HANDLE. A location id
// (FT_OPEN_BY_LOCATION) names a bus and port path and an interface there, "1-4.2" B.
#include "LibFtdiChannel.h"
#include "driver/DeviceWatch.h"
#include "driver/FtDriver.h"
#include "driver/ListedDetails.h"
#include "driver/PortAccess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CLibFtdiDriver final : public IFtDriver,
                             public IFtListedDetails,
                             public IFtOpenDenial,
                             public IFtDeviceWatchSource,
                             public IFtPortAccess {
public:
    FT_STATUS FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;
    FT_STATUS FT_ResetDevice(FT_HANDLE handle) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) override;
    FT_STATUS FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode) override;
    FT_STATUS FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins) override;
    FT_STATUS ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read) override;
    FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued) override;
    FT_STATUS FT_ListDevices(void* first, void* second, std::uint32_t flags) override;

    bool ListedDetails(std::uint32_t index, FtListedDetails& details) override;
    bool LastOpenDenied() const override { return m_lastOpenDenied; }
    std::string AccessHowTo() const override;

    // USB hot-plug events where libusb has them; else a listing every few seconds.
    std::unique_ptr<IDeviceWatch> CreateDeviceWatch() override;

private:
    struct Listed {
        std::string description;
        std::string serialNumber;
        int interfaceIndex;
        FtListedDetails details;
    };
    // A place on the bus: the bus and port path and the interface there.
    struct Location {
        std::string usbLocation;
        int interfaceIndex;
    };

    // The location id of a place: the same for as long as the driver lives, never 0.
    std::uint32_t LocationId(const std::string& usbLocation, int interfaceIndex);

    CLibFtdiChannel* Find(FT_HANDLE handle);
    FT_STATUS Relist();

    std::map<std::uintptr_t, std::unique_ptr<CLibFtdiChannel>> m_channels;
    std::uintptr_t m_nextHandle = 1;
    std::vector<Listed> m_listed;       // the texts of the last count request
    std::vector<Location> m_locations;  // location id k+1 names entry k
    bool m_listedOnce = false;
    bool m_lastOpenDenied = false;
    bool m_refused = false;  // the latest listing could not read some device's strings
};

#pragma once
// The simulated vendor driver: the driver calls of IFtDriver over a list of simulated devices,
// with the vendor driver's statuses.
//
// Choices where the vendor's documentation is silent:
// - Opening restarts the interface (bit mode reset, buffers empty), as the driver's open does.
// - A removed device: calls on its handles fail with FT_IO_ERROR, but FT_Close still releases
//   the handle with FT_OK; it is no longer listed and opening it gives FT_DEVICE_NOT_FOUND.
// - The read time-out is 300 ms until FT_SetTimeouts; 0 makes FT_Read return at once.
// - Latency 0 and 1 are accepted (0 sends answers at once, for benchmarks).
// - FT_OPEN_BY_LOCATION: a device's location id is its place among the devices added, from 1.
// - Bit modes the interface lacks (see CChipPort) give FT_NOT_SUPPORTED; purge bits other
//   than 1 and 2 give FT_INVALID_PARAMETER.
// Not thread-safe: one thread makes all calls, as the program does.
#include "CallFaults.h"
#include "CallTime.h"
#include "SimDevice.h"
#include "driver/DeviceWatch.h"
#include "driver/FtDriver.h"
#include "driver/ListedDetails.h"
#include "driver/PortAccess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace sim {

class CSimDriver final : public IFtDriver, public IFtListedDetails, public IFtDeviceWatchSource, public IFtPortAccess {
public:
    CSimDriver();

    CSimDevice& AddDevice(std::unique_ptr<CSimDevice> device);

    // Every device in the order added, listed or not.
    std::size_t DeviceCount() const { return m_devices.size(); }
    CSimDevice& Device(std::size_t index) { return *m_devices.at(index); }
    // The first device with this description, or null.
    CSimDevice* FindDevice(std::string_view description);

    // When the driver was made, on the clock: the start of a scenario's plug events.
    std::uint64_t StartMicros() const { return m_startMicros; }

    // Faults of the driver itself (any device): see CCallFaults::Fail.
    void Fail(std::string_view function, FT_STATUS status, std::uint32_t nth = 1, bool fromThenOn = false)
    {
        m_faults.Fail(function, status, nth, fromThenOn);
    }

    FT_STATUS FT_OpenEx(const void* name, std::uint32_t flags, FT_HANDLE* handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;
    FT_STATUS FT_ResetDevice(FT_HANDLE handle) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) override;
    FT_STATUS FT_SetBitMode(FT_HANDLE handle, std::uint8_t mask, std::uint8_t mode) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readMs, std::uint32_t writeMs) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t length, std::uint32_t* written) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t length, std::uint32_t* read) override;
    FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued) override;
    FT_STATUS FT_ListDevices(void* first, void* second, std::uint32_t flags) override;

    // The pin-read request, and the EEPROM image the device was given.
    FT_STATUS FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins) override;
    FT_STATUS ReadEeprom(FT_HANDLE handle, std::vector<std::uint8_t>& image) override;

    // The chip of a listed device; a simulated chip sits on no USB.
    bool ListedDetails(std::uint32_t index, FtListedDetails& details) override;

    // Lists itself again often: listing costs nothing, and a scenario's plug events show soon.
    std::unique_ptr<IDeviceWatch> CreateDeviceWatch() override;
    static constexpr int kWatchPeriodMs = 200;

private:
    struct OpenHandle {
        CSimDevice* device;
        std::uint32_t unplugs;  // the chip's unplug count at open
        std::uint32_t readTimeoutMs;
        std::uint32_t writeTimeoutMs;
    };

    // Charges the call's time and applies what is due at `now`, the time of the whole call; a
    // status other than FT_OK ends the call.
    FT_STATUS Enter(std::string_view function, std::uint64_t costMicros, CCallTime& now);
    FT_STATUS EnterHandle(FT_HANDLE handle, std::string_view function, std::uint64_t costMicros, OpenHandle*& open,
                          CCallTime& now);
    std::vector<CSimDevice*> Listed();
    // A device's location id: its place among all devices added, from 1; it stays the
    // device's while it is unplugged and plugged back.
    std::uint32_t LocationOf(const CSimDevice& device) const;

    std::vector<std::unique_ptr<CSimDevice>> m_devices;
    std::map<std::uintptr_t, OpenHandle> m_handles;
    std::uintptr_t m_nextHandle = 0x51D0001;
    CCallFaults m_faults;
    std::uint64_t m_startMicros;
};

}  // namespace sim

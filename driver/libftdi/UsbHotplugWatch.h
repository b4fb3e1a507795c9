#pragma once
// The device watch of the libftdi backend: libusb's hot-plug events for FTDI's vendor id, on a
// libusb context of its own whose descriptors the window waits on, so that the events are
// handled on the window's thread and nothing is opened inside libusb's callback. A device that
// has just arrived may refuse access until udev has applied its rules: while the latest
// listing could not read some device's strings, the watch asks for a few more listings.
#include "driver/DeviceWatch.h"

#include <functional>
#include <memory>

struct libusb_context;

class CUsbHotplugWatch final : public IDeviceWatch {
public:
    // refused: whether the latest listing could not read some device's strings.
    static std::unique_ptr<CUsbHotplugWatch> Create(std::function<bool()> refused);
    ~CUsbHotplugWatch() override;
    CUsbHotplugWatch(const CUsbHotplugWatch&) = delete;
    CUsbHotplugWatch& operator=(const CUsbHotplugWatch&) = delete;

    std::vector<int> Descriptors() override;
    int NextPollMs() override;
    bool Poll() override;

    // How often and how long a refused listing is tried again after an arrival.
    static constexpr int kRetryPeriodMs = 250;
    static constexpr int kRetries = 8;

private:
    CUsbHotplugWatch() = default;
    struct Callback;

    libusb_context* m_context = nullptr;
    int m_handle = 0;  // the registered callback
    std::function<bool()> m_refused;
    bool m_changed = false;
    int m_retriesLeft = 0;
};

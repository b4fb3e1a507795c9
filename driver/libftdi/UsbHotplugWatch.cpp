/*
 * Turns libusb's hot-plug events for one vendor id into an answer from Poll: whether to list the
 * devices again. Create registers a callback on a private context; the callback runs inside Poll
 * and only sets members, which Poll reads once the events are handled. An arrival also allows a
 * limited number of further listings while the latest one was refused.
 */
#include "UsbHotplugWatch.h"

#include <libusb.h>

namespace {

constexpr int kFtdiVendor = 0x0403;

}  // namespace

struct CUsbHotplugWatch::Callback {
    // Runs inside libusb_handle_events, from Poll: only notes what happened.
    static int LIBUSB_CALL OnEvent(libusb_context*, libusb_device*, libusb_hotplug_event event, void* user)
    {
        auto* self = static_cast<CUsbHotplugWatch*>(user);
        self->m_changed = true;
        if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
            self->m_retriesLeft = kRetries;
        return 0;  // stay registered
    }
};

std::unique_ptr<CUsbHotplugWatch> CUsbHotplugWatch::Create(std::function<bool()> refused)
{
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0)
        return nullptr;
    std::unique_ptr<CUsbHotplugWatch> self(new CUsbHotplugWatch);
    self->m_refused = std::move(refused);
    if (libusb_init(&self->m_context) != LIBUSB_SUCCESS) {
        // The destructor takes a null context to mean that there is nothing to close.
        self->m_context = nullptr;
        return nullptr;
    }
    const int registered = libusb_hotplug_register_callback(
        self->m_context,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), kFtdiVendor, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, &Callback::OnEvent,
        self.get(), &self->m_handle);
    if (registered != LIBUSB_SUCCESS)
        return nullptr;
    return self;
}

CUsbHotplugWatch::~CUsbHotplugWatch()
{
    if (m_context == nullptr)
        return;
    if (m_handle != 0)
        libusb_hotplug_deregister_callback(m_context, m_handle);
    libusb_exit(m_context);
}

std::vector<int> CUsbHotplugWatch::Descriptors()
{
    std::vector<int> fds;
    const libusb_pollfd** list = libusb_get_pollfds(m_context);
    if (list == nullptr)
        return fds;
    for (const libusb_pollfd** p = list; *p != nullptr; ++p)
        fds.push_back((*p)->fd);
    libusb_free_pollfds(list);
    return fds;
}

// No USB event tells that access has been granted, so retries need the clock.
int CUsbHotplugWatch::NextPollMs() { return m_retriesLeft > 0 ? kRetryPeriodMs : -1; }

bool CUsbHotplugWatch::Poll()
{
    const bool retrying = m_retriesLeft > 0;
    m_changed = false;
    // A zero timeout handles what is already waiting and returns at once.
    timeval none{0, 0};
    libusb_handle_events_timeout_completed(m_context, &none, nullptr);
    if (m_changed)
        return true;  // an arrival starts its retries afresh
    if (!retrying)
        return false;
    // A retry: list again while the latest listing was refused, until the tries run out.
    if (!m_refused || !m_refused()) {
        m_retriesLeft = 0;
        return false;
    }
    // After an arrival, eight polls in a row can return true for a refused listing; the ninth
    // finds no tries left.
    --m_retriesLeft;
    return true;
}

#pragma once
// Following devices as they come and go, without a toolkit: a watch names the descriptors to
// wait on and how soon to look again, and says after each look whether the list of attached
// devices may have changed. The window wires it to its own event loop, on its own thread.
#include <memory>
#include <vector>

class IDeviceWatch {
public:
    virtual ~IDeviceWatch() = default;

    // Descriptors to wait on for reading (POSIX); Poll once one is ready.
    virtual std::vector<int> Descriptors() = 0;
    // Milliseconds until Poll is due anyway; -1 when only a ready descriptor calls for it.
    virtual int NextPollMs() = 0;
    // Handles what is pending; true when the attached devices may have changed.
    virtual bool Poll() = 0;
};

// A backend that follows its devices in a way of its own offers this beside IFtDriver.
class IFtDeviceWatchSource {
public:
    virtual std::unique_ptr<IDeviceWatch> CreateDeviceWatch() = 0;

protected:
    ~IFtDeviceWatchSource() = default;
};

// How often a backend without a way of its own is listed again.
constexpr int kListingWatchPeriodMs = 1000;

// The current driver's own watch, or one that lists it again every kListingWatchPeriodMs.
std::unique_ptr<IDeviceWatch> CreateDeviceWatch();

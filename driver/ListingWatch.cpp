#include "ListingWatch.h"

#include "FtDevice.h"
#include "FtDriver.h"
#include "FtException.h"

#include <memory>

namespace {

constexpr int kWatchedEntries = 16;  // as many as the window lists

}  // namespace

CListingWatch::CListingWatch(int periodMs) : m_periodMs(periodMs) {}

bool CListingWatch::Poll()
{
    FtDeviceInfo entries[kWatchedEntries];
    try {
        CFtDevice::ListDevices(entries, kWatchedEntries);
    } catch (CFtException* e) {
        // Said by the listing the window makes, not here: a failing driver would say it every period.
        delete e;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> now;
    for (const FtDeviceInfo& entry : entries) {
        if (entry.nIndex == -1)
            break;
        now.emplace_back(entry.szDescription, entry.szSerialNumber);
    }
    // The first look only learns what is there: the window has just listed it.
    const bool changed = m_listed && now != m_last;
    m_last = std::move(now);
    m_listed = true;
    return changed;
}

std::unique_ptr<IDeviceWatch> CreateDeviceWatch()
{
    if (auto* source = dynamic_cast<IFtDeviceWatchSource*>(&FtDriver()))
        if (std::unique_ptr<IDeviceWatch> own = source->CreateDeviceWatch())
            return own;
    return std::make_unique<CListingWatch>(kListingWatchPeriodMs);
}

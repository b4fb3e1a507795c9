#pragma once
// A device watch for backends that cannot say when devices come and go: it lists the current
// driver every period and reports a change when the descriptions or serial numbers differ from
// the listing before.
#include "DeviceWatch.h"
#include "FtDeviceInfo.h"

#include <string>
#include <utility>
#include <vector>

class CListingWatch final : public IDeviceWatch {
public:
    explicit CListingWatch(int periodMs);

    std::vector<int> Descriptors() override { return {}; }
    int NextPollMs() override { return m_periodMs; }
    bool Poll() override;

private:
    int m_periodMs;
    std::vector<std::pair<std::string, std::string>> m_last;
    bool m_listed = false;
};

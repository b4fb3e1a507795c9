#pragma once
// Driver calls told to fail: a chosen call fails with a chosen status on its n-th call, or from
// its n-th call on. Calls are counted from the moment the failure is set.
#include "driver/FtTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The names of the driver calls, as faults name them.
constexpr std::array<std::string_view, 13> kDriverCalls = {
    "FT_OpenEx", "FT_Close", "FT_ResetDevice",    "FT_SetLatencyTimer", "FT_SetBitMode", "FT_Purge", "FT_SetTimeouts",
    "FT_Write",  "FT_Read",  "FT_GetQueueStatus", "FT_ListDevices",     "FT_GetBitMode", "FT_ReadEE"};

bool IsDriverCall(std::string_view function);

class CCallFaults {
public:
    // The nth call of `function` from now (1 = the next one) returns `status`; with fromThenOn,
    // so does every call after it.
    void Fail(std::string_view function, FT_STATUS status, std::uint32_t nth = 1, bool fromThenOn = false);
    void Clear() { m_rules.clear(); }

    // Counts one call; returns the status it has to fail with, or FT_OK.
    FT_STATUS Enter(std::string_view function) { return m_rules.empty() ? FT_OK : Count(function); }

private:
    FT_STATUS Count(std::string_view function);

    struct Rule {
        std::string function;
        FT_STATUS status;
        std::uint64_t atCall;
        bool fromThenOn;
    };
    std::vector<Rule> m_rules;
    std::map<std::string, std::uint64_t, std::less<>> m_counts;
};

}  // namespace sim

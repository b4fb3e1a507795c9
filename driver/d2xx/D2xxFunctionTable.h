#pragma once
// The eleven functions the program needs from the vendor's library: the name it is bound by on
// Linux and the ordinal it is bound by on Windows.
#include <array>
#include <cstddef>
#include <cstdint>

namespace d2xx {

struct FunctionEntry {
    const char* name;
    std::uint16_t ordinal;
};

// Positions in kFunctions.
enum Function : std::size_t {
    kOpenEx,
    kClose,
    kResetDevice,
    kSetLatencyTimer,
    kSetBitMode,
    kPurge,
    kSetTimeouts,
    kWrite,
    kRead,
    kGetQueueStatus,
    kListDevices,
    kFunctionCount
};

inline constexpr std::array<FunctionEntry, kFunctionCount> kFunctions = {{
    {"FT_OpenEx", 27},
    {"FT_Close", 2},
    {"FT_ResetDevice", 6},
    {"FT_SetLatencyTimer", 29},
    {"FT_SetBitMode", 31},
    {"FT_Purge", 16},
    {"FT_SetTimeouts", 17},
    {"FT_Write", 4},
    {"FT_Read", 3},
    {"FT_GetQueueStatus", 18},
    {"FT_ListDevices", 28},
}};

}  // namespace d2xx

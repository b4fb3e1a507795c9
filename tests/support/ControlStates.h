#pragma once
// The enabled state of the main dialog's controls, as a user sees them, and the three states the
// dialog goes through: closed, open but idle (after a sync fault), running.
#include <ostream>

struct ControlStates {
    bool open;
    bool close;
    bool combo;
    int enabledChecks;  // of the 32 pin boxes

    bool operator==(const ControlStates&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ControlStates& s)
{
    return os << "{open " << s.open << ", close " << s.close << ", combo " << s.combo << ", checks " << s.enabledChecks << "}";
}

constexpr ControlStates kClosedState{true, false, true, 0};
constexpr ControlStates kIdleState{false, true, false, 0};
constexpr ControlStates kRunningState{false, true, false, 32};

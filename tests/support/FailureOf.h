#pragma once
// The one way a test catches a raised driver failure: run the step, hand back what it raised.
// The failure is deleted here, as the program's own handlers delete theirs.
#include "driver/FtException.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

struct RaisedFailure {
    FT_STATUS status;
    std::string function;
    std::string text;

    bool operator==(const RaisedFailure&) const = default;
};

// So that an unexpected failure shows its text in the test's message.
inline std::ostream& operator<<(std::ostream& os, const RaisedFailure& failure) { return os << failure.text; }

template <typename Step>
std::optional<RaisedFailure> FailureOf(Step&& step)
{
    try {
        std::forward<Step>(step)();
    } catch (CFtException* raised) {
        const std::unique_ptr<CFtException> failure(raised);
        return RaisedFailure{failure->m_status, failure->m_function, failure->GetErrorText()};
    }
    return std::nullopt;
}

// Only the failure's text, or nothing.
template <typename Step>
std::optional<std::string> FailureTextOf(Step&& step)
{
    const auto failure = FailureOf(std::forward<Step>(step));
    return failure ? std::optional<std::string>(failure->text) : std::nullopt;
}

// Only the failure's status; FT_OK when the step raised nothing.
template <typename Step>
FT_STATUS StatusRaisedBy(Step&& step)
{
    const auto failure = FailureOf(std::forward<Step>(step));
    return failure ? failure->status : FT_OK;
}

#pragma once
// Runs a step that may raise a driver failure, and hands back what it raised. The failure is
// deleted here, as the program's own handlers delete theirs.
#include "driver/FtException.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

struct RaisedFailure {
    FT_STATUS status;
    std::string function;
    std::string text;
};

template <typename Step>
std::optional<RaisedFailure> FailureOf(Step&& step)
{
    try {
        step();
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

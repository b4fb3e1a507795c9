/*
 * Decides which driver calls fail, by comparing a running call count per function with the stored
 * rules. Enter skips counting while there are no rules, so Fail sets its target relative to the
 * count reached so far.
 */
#include "CallFaults.h"

#include <algorithm>

namespace sim {

bool IsDriverCall(std::string_view function)
{
    return std::find(kDriverCalls.begin(), kDriverCalls.end(), function) != kDriverCalls.end();
}

void CCallFaults::Fail(std::string_view function, FT_STATUS status, std::uint32_t nth, bool fromThenOn)
{
    auto count = m_counts.find(function);
    const std::uint64_t done = count != m_counts.end() ? count->second : 0;
    // With 5 calls counted and nth 2, the rule hits call 7. An nth of 0 is taken as 1.
    m_rules.push_back(Rule{std::string(function), status, done + std::max<std::uint32_t>(nth, 1), fromThenOn});
}

FT_STATUS CCallFaults::Count(std::string_view function)
{
    auto count = m_counts.find(function);
    if (count == m_counts.end())
        count = m_counts.emplace(std::string(function), 0).first;
    const std::uint64_t call = ++count->second;
    // Rules are tried in the order they were set, and the first match gives the status.
    for (const Rule& rule : m_rules) {
        if (rule.function == function && (call == rule.atCall || (rule.fromThenOn && call > rule.atCall)))
            return rule.status;
    }
    return FT_OK;
}

}  // namespace sim

#pragma once
// What the tests of the vendor-library backend share: the loaded stand-in's own counter, and a
// driver failure caught and owned.
#include "driver/Clock.h"
#include "driver/FtException.h"

#include <cstdint>
#include <memory>
#include <string>

// Whether the D2XX library loaded in this process is the stand-in.
bool StandInLoaded();

// Calls with a handle the stand-in never gave out, as counted by the stand-in loaded in this process.
std::uint32_t StandInForeignHandles();

// Runs the loaded stand-in's simulated chip on the given clock (null: its steady clock).
void StandInUseClock(IClock* clock);

struct Raised {
    bool raised = false;
    FT_STATUS status = FT_OK;
    std::string function;
};

// Runs the action; when it throws a driver failure, takes it, deletes it and describes it.
template <class Action>
Raised Catch(Action action)
{
    try {
        action();
    } catch (CFtException* e) {
        const std::unique_ptr<CFtException> owned(e);
        return {true, e->m_status, e->m_function};
    }
    return {};
}

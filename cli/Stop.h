#pragma once
// SIGINT and SIGTERM end a hold, a toggle sequence or a watch at its next step, so that the
// device is closed as on any other way out.
#include <cstdint>

namespace cli {

void InstallStopHandlers();
bool StopRequested();
void RequestStop();  // as a signal would; for tests
void ClearStop();

// Sleeps on the clock seam in short steps; false when a stop came first.
bool WaitMicros(std::uint64_t micros);
// Sleeps until a stop comes.
void WaitForStop();

}  // namespace cli

#pragma once
// Between Stop.cpp and its platform's half (StopPosix.cpp, StopWindows.cpp).
#include <csignal>

namespace cli {

// The number of the signal that asked to stop; 0 while none has.
extern volatile std::sig_atomic_t g_stopSignal;

// Wakes a ReadInput that waits, after g_stopSignal was set outside a signal handler.
void WakeReaders();

}  // namespace cli

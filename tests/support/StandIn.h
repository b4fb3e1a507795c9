#pragma once
// A look into the stand-in D2XX library that the tests build (tests/d2xx), once it is loaded.
#include "driver/Clock.h"

#include <cstdint>

// Whether the D2XX library loaded in this process is the stand-in.
bool StandInLoaded();

// Calls with a handle the stand-in never gave out, as counted by the stand-in loaded in this process.
std::uint32_t StandInForeignHandles();

// Runs the loaded stand-in's simulated chip on the given clock (null: its steady clock).
void StandInUseClock(IClock* clock);

#pragma once
// What the tests of the vendor-library backend share: a look into the loaded stand-in.
#include "driver/Clock.h"

#include <cstdint>

// Whether the D2XX library loaded in this process is the stand-in.
bool StandInLoaded();

// Calls with a handle the stand-in never gave out, as counted by the stand-in loaded in this process.
std::uint32_t StandInForeignHandles();

// Runs the loaded stand-in's simulated chip on the given clock (null: its steady clock).
void StandInUseClock(IClock* clock);

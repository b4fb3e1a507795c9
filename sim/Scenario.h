#pragma once
// Scenario files: the simulated devices, their boards and their faults, in TOML.
#include "Bench.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

// Reads a scenario file. Throws ScenarioError ("FILE:LINE: what is wrong").
Bench ReadScenario(const std::string& path);

// The text of a file of at most `limit` bytes. Throws ScenarioError for a file that cannot be
// read, is larger, or is no regular file (a pipe or a device would block or never end).
std::string ReadScenarioText(const std::string& path, std::size_t limit);

// Parses scenario text; `fileName` names it in error messages.
Bench ParseScenario(std::string_view text, const std::string& fileName);

// The built-in scenario: an FT232H-like device in loopback, an FT2232H-like device and an
// FT232R-like one without MPSSE, all plainly named as simulated ("Sim ...").
Bench DefaultScenario();

}  // namespace sim

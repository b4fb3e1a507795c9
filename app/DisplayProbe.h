#pragma once
// Whether the window can reach a display, asked before Qt is started: Qt aborts with a core
// dump and advice to reinstall when it cannot connect.
#include <functional>
#include <string>

// Looks up an environment variable; null when it is unset.
using EnvLookup = std::function<const char*(const char*)>;

// Empty when a display looks reachable (or a platform plugin that needs none is named);
// otherwise the one line to print, without the program's prefix.
std::string DisplayProblem(const EnvLookup& env);

#pragma once
#include <string>

// The string with the given number from the program's string table; empty when there is none.
std::string LoadResString(int id);

// A string table in place of the program's own, for tests: LoadResString asks it instead.
using StringTable = std::string (*)(int id);
// Installs a table (null goes back to the program's own) and returns the previous one, or null.
StringTable SetStringTable(StringTable table);

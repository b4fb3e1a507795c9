#pragma once
#include <string>

// The string with the given number from the program's string table; empty when there is none.
std::string LoadResString(int id);

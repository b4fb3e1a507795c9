/*
 * Answers string lookups by number, asking an installed replacement table first and otherwise a
 * built-in switch that yields an empty string for unknown numbers.
 */
#include "StringTable.h"

#include "Resource.h"

namespace {

std::string ProgramString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX:
        return "バージョン情報 Pinvane(&A)...";
    default:
        return {};
    }
}

StringTable g_table = nullptr;

}  // namespace

std::string LoadResString(int id) { return g_table != nullptr ? g_table(id) : ProgramString(id); }

StringTable SetStringTable(StringTable table)
{
    const StringTable previous = g_table;
    g_table = table;
    return previous;
}

#include "StringTable.h"

#include "Resource.h"

std::string LoadResString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX:
        return "バージョン情報 Pinvane(&A)...";
    default:
        return {};
    }
}

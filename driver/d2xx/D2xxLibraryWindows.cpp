// The vendor's library on Windows: FTD2XX.dll from the system directory, bound by ordinal.
#include "D2xxLibrary.h"

#include <windows.h>

namespace d2xx {

const char* CD2xxLibrary::FileName() { return "FTD2XX.dll"; }

std::unique_ptr<CD2xxLibrary> CD2xxLibrary::Load(std::string& whyNot)
{
    // The system directory alone: neither the current nor the program's directory is searched.
    HMODULE module = LoadLibraryExW(L"FTD2XX.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        whyNot = std::string(FileName()) + " cannot be loaded from the system directory (error " +
                 std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    return std::unique_ptr<CD2xxLibrary>(new CD2xxLibrary(module));
}

CD2xxLibrary::~CD2xxLibrary() { FreeLibrary(static_cast<HMODULE>(m_module)); }

Proc CD2xxLibrary::Resolve(const FunctionEntry& entry) const
{
    return ToProc(GetProcAddress(static_cast<HMODULE>(m_module), MAKEINTRESOURCEA(entry.ordinal)));
}

Proc CD2xxLibrary::ResolveName(const char* name) const { return ToProc(GetProcAddress(static_cast<HMODULE>(m_module), name)); }

bool CD2xxLibrary::NameAgrees(const FunctionEntry& entry, Proc bound) const
{
    // A wrong ordinal still finds some export, and calling it with this function's arguments
    // would crash or worse; the name is the check.
    const Proc named = ToProc(GetProcAddress(static_cast<HMODULE>(m_module), entry.name));
    return named == nullptr || named == bound;
}

}  // namespace d2xx

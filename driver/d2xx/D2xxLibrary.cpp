#include "D2xxLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>

namespace d2xx {

namespace {

// Object and function pointers differ in type only; copying the bits is the portable way across.
template <class Address>
Proc ToProc(Address address)
{
    Proc proc = nullptr;
    static_assert(sizeof proc == sizeof address);
    std::memcpy(&proc, &address, sizeof proc);
    return proc;
}

} // namespace

#if defined(_WIN32)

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

bool CD2xxLibrary::NameAgrees(const FunctionEntry& entry, Proc bound) const
{
    // A wrong ordinal still finds some export, and calling it with this function's arguments
    // would crash or worse; the name is the check.
    const Proc named = ToProc(GetProcAddress(static_cast<HMODULE>(m_module), entry.name));
    return named == nullptr || named == bound;
}

#else

const char* CD2xxLibrary::FileName() { return "libftd2xx.so"; }

std::unique_ptr<CD2xxLibrary> CD2xxLibrary::Load(std::string& whyNot)
{
    // A plain file name, no directory: the loader's own search (its cache, the system library
    // directories, LD_LIBRARY_PATH), never the current directory. RTLD_NOW makes a library with
    // unresolvable dependencies fail here rather than at its first call.
    void* module = dlopen(FileName(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        whyNot = std::string(FileName()) + " cannot be loaded (" + (reason != nullptr ? reason : "not found") + ")";
        return nullptr;
    }
    return std::unique_ptr<CD2xxLibrary>(new CD2xxLibrary(module));
}

CD2xxLibrary::~CD2xxLibrary() { dlclose(m_module); }

Proc CD2xxLibrary::Resolve(const FunctionEntry& entry) const { return ToProc(dlsym(m_module, entry.name)); }

bool CD2xxLibrary::NameAgrees(const FunctionEntry&, Proc) const { return true; }  // bound by the name itself

#endif

} // namespace d2xx

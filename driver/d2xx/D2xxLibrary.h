#pragma once
// The vendor's library, loaded at run time by the platform's rule:
// - Linux: "libftd2xx.so" through the dynamic loader's normal search, functions bound by name;
// - Windows: "FTD2XX.dll" from the system directory only, functions bound by ordinal, so that a
//   copy planted in the current or the program's directory is never loaded. The vendor's DLL
//   exports the names too: where a name is exported it must lead to the same function.
// The object owns the loaded library and unloads it when destroyed. One source file per
// platform: D2xxLibraryUnix.cpp and D2xxLibraryWindows.cpp.
#include "D2xxFunctionTable.h"

#include <cstring>
#include <memory>
#include <string>

namespace d2xx {

// Any function's address; cast to its own type before the call.
using Proc = void (*)();

// Object and function pointers differ in type only; copying the bits is the portable way across.
template <class Address>
Proc ToProc(Address address)
{
    Proc proc = nullptr;
    static_assert(sizeof proc == sizeof address);
    std::memcpy(&proc, &address, sizeof proc);
    return proc;
}

class CD2xxLibrary {
public:
    // The library's file name as the loader is asked for it.
    static const char* FileName();

    // Loads the library; null with the loader's reason in whyNot when it cannot be loaded.
    static std::unique_ptr<CD2xxLibrary> Load(std::string& whyNot);

    ~CD2xxLibrary();
    CD2xxLibrary(const CD2xxLibrary&) = delete;
    CD2xxLibrary& operator=(const CD2xxLibrary&) = delete;

    // The function's address (by name or by ordinal, as the platform binds), or null.
    Proc Resolve(const FunctionEntry& entry) const;

    // A function the program can do without, bound by its exported name on every platform (the
    // vendor's ordinals past the first few differ between versions); null when not exported.
    Proc ResolveName(const char* name) const;

    // False when the library exports the function's name at another address than bound: an
    // ordinal that belongs to some other function. A name that is not exported is no evidence.
    bool NameAgrees(const FunctionEntry& entry, Proc bound) const;

private:
    explicit CD2xxLibrary(void* module) : m_module(module) {}

    void* m_module;  // dlopen handle or HMODULE
};

}  // namespace d2xx

#include "StandIn.h"

#include "driver/d2xx/D2xxLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>
#include <stdexcept>

namespace {

// Null when the library is not loaded or has no such export. Fn must match the export's real
// signature, since nothing checks it.
template <class Fn>
Fn FindInStandIn(const char* name)
{
#if defined(_WIN32)
    HMODULE module = GetModuleHandleA(d2xx::CD2xxLibrary::FileName());
    const FARPROC address = module != nullptr ? GetProcAddress(module, name) : nullptr;
#else
    // Only a look at the copy already loaded: the reference is dropped again at once.
    void* module = dlopen(d2xx::CD2xxLibrary::FileName(), RTLD_NOW | RTLD_NOLOAD);
    void* address = module != nullptr ? dlsym(module, name) : nullptr;
    if (module != nullptr)
        dlclose(module);
#endif
    Fn fn = nullptr;
    // Copied bytewise, as C++ does not guarantee a cast between object and function pointers.
    std::memcpy(&fn, &address, sizeof fn);
    return fn;
}

template <class Fn>
Fn RequireInStandIn(const char* name)
{
    // Looked up afresh on each call, so no address is kept beyond an unload.
    const Fn fn = FindInStandIn<Fn>(name);
    if (fn == nullptr)
        throw std::runtime_error("the loaded library is not the stand-in");
    return fn;
}

using CounterFn = std::uint32_t (*)();
using UseClockFn = void (*)(IClock*);

}  // namespace

bool StandInLoaded() { return FindInStandIn<CounterFn>("PinvaneStandInForeignHandles") != nullptr; }

std::uint32_t StandInForeignHandles() { return RequireInStandIn<CounterFn>("PinvaneStandInForeignHandles")(); }

void StandInUseClock(IClock* clock) { RequireInStandIn<UseClockFn>("PinvaneStandInUseClock")(clock); }

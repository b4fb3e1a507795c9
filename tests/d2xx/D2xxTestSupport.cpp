#include "D2xxTestSupport.h"

#include "driver/d2xx/D2xxLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>
#include <stdexcept>

namespace {

using Counter = std::uint32_t (*)();

Counter FindCounter()
{
#if defined(_WIN32)
    HMODULE module = GetModuleHandleA(d2xx::CD2xxLibrary::FileName());
    const FARPROC address = module != nullptr ? GetProcAddress(module, "PinvaneStandInForeignHandles") : nullptr;
#else
    // Only a look at the copy already loaded: the reference is dropped again at once.
    void* module = dlopen(d2xx::CD2xxLibrary::FileName(), RTLD_NOW | RTLD_NOLOAD);
    void* address = module != nullptr ? dlsym(module, "PinvaneStandInForeignHandles") : nullptr;
    if (module != nullptr)
        dlclose(module);
#endif
    Counter counter = nullptr;
    // Copies the bits because the looked-up address has another pointer type; null stays null.
    std::memcpy(&counter, &address, sizeof counter);
    return counter;
}

} // namespace

bool StandInLoaded() { return FindCounter() != nullptr; }

std::uint32_t StandInForeignHandles()
{
    const Counter counter = FindCounter();
    if (counter == nullptr)
        throw std::runtime_error("the loaded library is not the stand-in");
    return counter();
}

// The vendor's library on Linux: libftd2xx.so through the dynamic loader, bound by name.
#include "D2xxLibrary.h"

#include <dlfcn.h>

namespace d2xx {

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

Proc CD2xxLibrary::ResolveName(const char* name) const { return ToProc(dlsym(m_module, name)); }

bool CD2xxLibrary::NameAgrees(const FunctionEntry&, Proc) const { return true; }  // bound by the name itself

}  // namespace d2xx

#include "LoadD2xxDriver.h"

#include "D2xxDriver.h"
#include "D2xxLibrary.h"

#include <cstdio>

std::unique_ptr<IFtDriver> LoadD2xxDriver(std::string& whyNot)
{
    std::unique_ptr<d2xx::CD2xxLibrary> library = d2xx::CD2xxLibrary::Load(whyNot);
    if (library == nullptr)
        return nullptr;

    d2xx::Functions functions{};
    if (const d2xx::FunctionEntry* missing = d2xx::ResolveFunctions(*library, functions)) {
        // An installed but incomplete library is worth a line even where another driver takes over.
        whyNot = std::string(d2xx::CD2xxLibrary::FileName()) + " lacks " + missing->name;
        std::fprintf(stderr, "pinvane: %s; the d2xx driver is not available\n", whyNot.c_str());
        return nullptr;
    }
    return std::make_unique<CD2xxDriver>(std::move(library), functions);
}

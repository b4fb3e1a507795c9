#include "LoadD2xxDriver.h"

#include "D2xxDriver.h"
#include "D2xxLibrary.h"

#include <cstdio>
#include <string>

std::unique_ptr<IFtDriver> LoadD2xxDriver(std::string& whyNot)
{
    std::unique_ptr<d2xx::CD2xxLibrary> library = d2xx::CD2xxLibrary::Load(whyNot);
    if (library == nullptr)
        return nullptr;

    d2xx::Functions functions{};
    if (const d2xx::BindFailure failure = d2xx::ResolveFunctions(*library, functions);
        failure.kind != d2xx::BindFailure::kNone) {
        // An installed but unusable library is worth a line even where another driver takes over.
        const std::string file = d2xx::CD2xxLibrary::FileName();
        whyNot = failure.kind == d2xx::BindFailure::kMissing
                     ? file + " lacks " + failure.function->name
                     : file + "'s ordinal " + std::to_string(failure.function->ordinal) + " is not " +
                           failure.function->name;
        std::fprintf(stderr, "pinvane: %s; the d2xx driver is not available\n", whyNot.c_str());
        return nullptr;
    }
    return std::make_unique<CD2xxDriver>(std::move(library), functions);
}

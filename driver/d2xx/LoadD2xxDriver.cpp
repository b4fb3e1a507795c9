/*
 * Loads the library, binds its functions into a table and moves both into the driver; a failed
 * bind returns early, and the local unique_ptr then unloads the library.
 */
#include "LoadD2xxDriver.h"

#include "D2xxDriver.h"
#include "D2xxLibrary.h"

#include <string>

std::unique_ptr<IFtDriver> LoadD2xxDriver(std::string& whyNot, bool* libraryFound)
{
    std::unique_ptr<d2xx::CD2xxLibrary> library = d2xx::CD2xxLibrary::Load(whyNot);
    // Set before binding, so a library that loads but fails to bind gives true here together with
    // a null driver.
    if (libraryFound != nullptr)
        *libraryFound = library != nullptr;
    if (library == nullptr)
        return nullptr;

    d2xx::Functions functions{};
    if (const d2xx::BindFailure failure = d2xx::ResolveFunctions(*library, functions); failure.kind != d2xx::BindFailure::kNone) {
        const std::string file = d2xx::CD2xxLibrary::FileName();
        whyNot = failure.kind == d2xx::BindFailure::kMissing
                     ? file + " lacks " + failure.function->name
                     : file + "'s ordinal " + std::to_string(failure.function->ordinal) + " is not " + failure.function->name;
        return nullptr;
    }
    return std::make_unique<CD2xxDriver>(std::move(library), functions);
}

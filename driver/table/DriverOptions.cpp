/*
 * Builds the driver options from the driver table and turns a parsed option back into a driver
 * choice. The declarations are made once, on first use, so help, completion and name check follow
 * the same rows. Options must be passed to TakeDriverChoice in the order given, because each one
 * replaces the whole choice, scenario path included.
 */
#include "DriverOptions.h"

#include "driver/PrintableText.h"

#include <algorithm>
#include <array>

namespace {

struct DriverDecls {
    OptionDecl driver;
    OptionDecl simulate;
    // Points at this object's own members, so a copied DriverDecls would still point into the one
    // it came from. Decls therefore hands out a reference to a single instance.
    std::array<const OptionDecl*, 2> all{&driver, &simulate};

    DriverDecls()
    {
        driver.longName = "driver";
        driver.argument = "NAME";
        driver.help = "use this driver:";
        for (const DriverRow* row : DriverRows()) {
            std::string name = row->name;
            // Pads to 9 characters but leaves at least one space: "libftdi" gets two, a name of 12
            // letters gets one.
            name.resize(std::max<std::size_t>(name.size() + 1, 9), ' ');
            driver.help += "\n  " + name + row->summary;
        }
        driver.needs = "a name (" + DriverNameList() + ")";
        for (const DriverRow* row : DriverRows())
            driver.completion += (driver.completion.empty() ? "" : " ") + std::string(row->name);
        driver.check = [needs = driver.needs](const std::string& name) -> std::string {
            if (name.empty())
                return "--driver needs " + needs;
            if (FindDriverRow(name) == nullptr)
                return "unknown driver '" + PrintableText(name) + "' (use " + DriverNameList() + ")";
            return "";
        };

        simulate.longName = "simulate";
        simulate.argument = "FILE";
        simulate.optionalArgument = true;
        simulate.completion = "@file";
        simulate.help = "use the simulated chip, with a scenario file or the built-in one";
        simulate.check = [](const std::string& path) -> std::string {
            return path.empty() ? "--simulate= needs a scenario file" : "";
        };
    }
};

const DriverDecls& Decls()
{
    static const DriverDecls decls;
    return decls;
}

}  // namespace

std::span<const OptionDecl* const> DriverOptionDecls() { return Decls().all; }

bool TakeDriverChoice(const GivenOption& given, DriverChoice& choice)
{
    // By name, so that a program may keep copies of the declarations among its own.
    if (given.option->longName == Decls().driver.longName)
        choice = DriverChoice{given.value, ""};
    else if (given.option->longName == Decls().simulate.longName)
        // The last choice counts, so a bare --simulate after --simulate=FILE is the built-in scenario.
        choice = DriverChoice{"sim", given.value};
    else
        return false;
    return true;
}

std::string DefaultDriverText()
{
    std::string names;
    for (const DriverRow* row : DriverRows()) {
        if (!row->byDefault)
            continue;
        // Default rows d2xx and libftdi, in that order, give "d2xx when it can be had, else
        // libftdi".
        names += names.empty() ? std::string(row->name) + " when it can be had" : std::string(", else ") + row->name;
    }
    if (names.empty())
        return "Without --driver no device is listed.\n";
    return "Without --driver the program uses " + names + ".\n";
}

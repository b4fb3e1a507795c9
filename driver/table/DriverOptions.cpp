#include "DriverOptions.h"

#include "driver/PrintableText.h"

#include <algorithm>
#include <string_view>

bool TakeDriverOption(int argc, const char* const* argv, int& i, DriverChoice& choice, std::string& error)
{
    constexpr std::string_view driverEq = "--driver=";
    constexpr std::string_view simulateEq = "--simulate=";

    const std::string_view arg = argv[i];
    if (arg == "--simulate") {
        // The last choice counts, so a bare --simulate after --simulate=FILE is the built-in scenario.
        choice = DriverChoice{"sim", ""};
    } else if (arg.starts_with(simulateEq)) {
        choice = DriverChoice{"sim", std::string(arg.substr(simulateEq.size()))};
        if (choice.scenarioPath.empty())
            error = "--simulate= needs a scenario file";
    } else if (arg == "--driver" || arg.starts_with(driverEq)) {
        // Both "--driver=NAME" and "--driver NAME", as with other long options.
        std::string_view name;
        if (arg != "--driver")
            name = arg.substr(driverEq.size());
        else if (i + 1 < argc)
            name = argv[++i];
        if (name.empty())
            error = "--driver needs a name (" + DriverNameList() + ")";
        else if (FindDriverRow(name) == nullptr)
            error = "unknown driver '" + PrintableText(std::string(name)) + "' (use " + DriverNameList() + ")";
        else
            choice = DriverChoice{std::string(name), ""};
    } else {
        return false;
    }
    return true;
}

std::string DriverOptionsUsage(std::size_t indent, std::size_t text)
{
    const auto option = [&](const std::string& name, const std::string& what) {
        std::string line(indent, ' ');
        line += name;
        line.resize(std::max(line.size() + 2, text), ' ');
        return line + what + "\n";
    };
    std::string usage = option("--driver=NAME", "use this driver:");
    for (const DriverRow* row : DriverRows()) {
        std::string name = row->name;
        name.resize(std::max<std::size_t>(name.size() + 1, 9), ' ');
        usage += std::string(text + 2, ' ') + name + row->summary + "\n";
    }
    usage += option("--simulate[=FILE]", "use the simulated chip, with a scenario file or the built-in one");
    return usage;
}

std::string DefaultDriverText()
{
    std::string names;
    for (const DriverRow* row : DriverRows()) {
        if (!row->byDefault)
            continue;
        names += names.empty() ? std::string(row->name) + " when it can be had" : std::string(", else ") + row->name;
    }
    if (names.empty())
        return "Without --driver no device is listed.\n";
    return "Without --driver the program uses " + names + ".\n";
}

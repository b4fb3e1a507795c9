// The program's command line: the input cut at NUL bytes into arguments.
#include "FuzzCheck.h"

#include "app/CommandLine.h"
#include "driver/PrintableText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes before the first NUL become args[0], the program name, which UsageText takes
    // below.
    std::vector<std::string> args{""};
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    // Pointers are taken only once args has stopped growing, since a reallocation would move the
    // strings and leave them dangling.
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    // The closing null is there as in main's argv and is not counted in the argc passed below.
    argv.push_back(nullptr);

    const CommandLine line = ParseCommandLine(static_cast<int>(args.size()), argv.data());
    FUZZ_CHECK(PrintableText(line.error) == line.error);
    if (!line.driver.scenarioPath.empty())
        FUZZ_CHECK(line.driver.name == "sim");
    const std::string usage = UsageText(args[0]);
    FUZZ_CHECK(usage.rfind("Usage: ", 0) == 0);
    return 0;
}

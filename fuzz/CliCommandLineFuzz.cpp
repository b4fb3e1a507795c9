// pinvane-cli's command line: the input cut at NUL bytes into arguments.
#include "FuzzCheck.h"

#include "cli/Options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    // Starting from one empty argument, no input gives {""} and "a", NUL, "b" gives {"a", "b"}. At
    // 64 arguments the rest of the input is dropped.
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    const cli::Options options = cli::ParseOptions(args);
    // A verb is owed only when parsing succeeded and neither help nor version was asked for.
    if (options.error.empty() && !options.help && !options.version)
        FUZZ_CHECK(!options.verb.empty());
    FUZZ_CHECK(!cli::UsageText().empty());
    return 0;
}

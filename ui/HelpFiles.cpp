/*
 * Decides between two sources of help by looking for a CMake cache in the directory above the
 * program's. If the cache names a source tree, only that tree and the build's own manual count;
 * otherwise the caller's installed paths are tried in order.
 */
#include "HelpFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsFile(const fs::path& path)
{
    // This overload reports failure through the code instead of throwing, so a path that cannot be
    // examined counts as no file.
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// The source tree a CMake build tree was made from, from its cache; empty when it is none.
fs::path SourceOfBuildTree(const fs::path& buildDir)
{
    // A missing cache leaves the stream failed, so the loop does not run and the result is empty.
    std::ifstream cache(buildDir / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0)
            return fs::path(line.substr(key.size()));
    return {};
}

}  // namespace

HelpFiles FindHelpFiles(const std::string& programDir, const std::vector<std::string>& guides,
                        const std::vector<std::string>& manPages)
{
    HelpFiles found;
    // A build tree keeps its programs in bin/ beside its cache.
    const fs::path buildDir = fs::path(programDir).parent_path();
    const fs::path source = SourceOfBuildTree(buildDir);
    if (!source.empty()) {
        if (IsFile(source / "README.md"))
            found.guide = (source / "README.md").lexically_normal().string();
        const fs::path manual = buildDir / "generated" / "pinvane.1";
        if (IsFile(manual))
            found.manual = "man -l " + manual.lexically_normal().string();
        // Returns even with nothing found, so a build tree run never names installed files.
        return found;
    }
    for (const std::string& guide : guides) {
        if (IsFile(guide)) {
            found.guide = guide;
            break;
        }
    }
    for (const std::string& page : manPages) {
        if (IsFile(page)) {
            found.manual = "man pinvane";
            break;
        }
    }
    return found;
}

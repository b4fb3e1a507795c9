#pragma once
// A path in the temporary directory that no other test run uses: runs of two build trees, or a
// developer's run beside CI, must not write each other's files.
#include <filesystem>
#include <random>
#include <string>

inline std::filesystem::path ScratchPath(const std::string& stem)
{
    static const std::string run = std::to_string(std::random_device{}());
    return std::filesystem::temp_directory_path() / (stem + "-" + run);
}

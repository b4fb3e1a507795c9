#include "TomlPrecheck.h"

#include "driver/PrintableText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tomltext {

namespace {

std::string SizeText(std::size_t bytes)
{
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

CTomlTextError::CTomlTextError(const std::string& what) : std::runtime_error(PrintableText(what)) {}

std::string ReadTomlText(const std::string& path, std::size_t limit)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        throw CTomlTextError(path + ": cannot be read: it is a directory");
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw CTomlTextError(path + ": cannot be read: not a regular file");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CTomlTextError(path + ": cannot be read: " + std::strerror(errno));
    // The size a file reports is not to be trusted (those under /proc report 0): read one byte
    // past the limit at most, and refuse the file when it is there.
    std::string text(limit + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad())
        throw CTomlTextError(path + ": cannot be read: " + std::strerror(errno));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > limit)
        throw CTomlTextError(path + ": cannot be read: larger than " + SizeText(limit));
    return text;
}

}  // namespace tomltext

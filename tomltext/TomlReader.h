/*
 * Checks that a parsed TOML node has the type a caller expects and hands back its plain value, or
 * throws the Error type that the derived reader chose. Each accessor tests the type first and
 * passes a mismatch to Fail, which puts the file and line before the message. The only state is
 * the file name, set at construction.
 */
#pragma once
// What every reader of a TOML file of ours asks of its values, with the same words in its
// faults: each fault is thrown as an Error naming the file and the node's line.
#include <toml++/toml.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tomltext {

template <typename Error>
class CTomlReader {
protected:
    explicit CTomlReader(std::string fileName) : m_file(std::move(fileName)) {}

    std::string Where(std::uint32_t line) const { return m_file + ":" + std::to_string(line) + ": "; }

    [[noreturn]] void Fail(const toml::node& at, const std::string& what) const
    {
        throw Error(Where(at.source().begin.line) + what);
    }

    // The reference points into the parsed node, so it is valid only while that node lives.
    const std::string& Text(const toml::node& node, std::string_view key) const
    {
        if (!node.is_string())
            Fail(node, "\"" + std::string(key) + "\" must be a text in quotes");
        return node.as_string()->get();
    }

    // Both bounds are inclusive, and the default range is exactly what 32 bits hold. A caller's
    // own bounds must stay inside it, because the result is narrowed after the check.
    std::uint32_t Number(const toml::node& node, std::string_view key, std::int64_t min = 0,
                         std::int64_t max = 0xFFFFFFFFll) const
    {
        if (!node.is_integer())
            Fail(node, "\"" + std::string(key) + "\" must be a whole number");
        const std::int64_t value = node.as_integer()->get();
        if (value < min || value > max) {
            Fail(node, "\"" + std::string(key) + "\" must be from " + std::to_string(min) + " to " + std::to_string(max) +
                           ", not " + std::to_string(value));
        }
        return static_cast<std::uint32_t>(value);
    }

    bool Flag(const toml::node& node, std::string_view key) const
    {
        if (!node.is_boolean())
            Fail(node, "\"" + std::string(key) + "\" must be true or false");
        return node.as_boolean()->get();
    }

    const toml::table& Table(const toml::node& node, std::string_view key) const
    {
        if (!node.is_table())
            Fail(node, "\"" + std::string(key) + "\" must be a table");
        return *node.as_table();
    }

    const toml::array& Array(const toml::node& node, std::string_view key) const
    {
        if (!node.is_array())
            Fail(node, "\"" + std::string(key) + "\" must be a list in [ ]");
        return *node.as_array();
    }

    std::string m_file;
};

}  // namespace tomltext

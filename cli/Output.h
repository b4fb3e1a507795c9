#pragma once
// Where the verbs write: text lines or JSON Lines on standard output, messages on standard error.
#include "driver/PrintableText.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <string>

namespace cli {

class COutput {
public:
    COutput(std::ostream& out, std::ostream& err, bool json) : m_out(out), m_err(err), m_json(json) {}

    bool Json() const { return m_json; }
    // One line of text (text mode only; nothing in JSON mode).
    void Line(const std::string& text);
    // One JSON object on its line (JSON mode only). Text that is not UTF-8 is replaced, never thrown on.
    void Object(const nlohmann::json& object);
    // A message on standard error, after the program's name.
    void Message(const std::string& text);
    // What goes before each text line from now on (run's time since it began); empty: nothing.
    void SetLinePrefix(std::function<std::string()> prefix) { m_prefix = std::move(prefix); }

private:
    std::function<std::string()> m_prefix;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_json;
};

}  // namespace cli

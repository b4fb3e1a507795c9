#pragma once
// Where the verbs write: text lines or JSON Lines on standard output, messages on standard error.
#include "ExitStatus.h"
#include "driver/PrintableText.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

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
    // A line on standard error as it stands.
    void Hint(const std::string& text);
    // Text as it stands on standard output (--help).
    void Text(std::string_view text);
    // Flushes standard output. Each of these that cannot write throws WriteFailure().
    void Flush();

    // Standard output could not be written: one line and status 1, or for a reader that went
    // away (EPIPE) no line and kExitBrokenPipe.
    static CliExit WriteFailure(int error);
    // Whether standard output still takes text.
    bool Writable() const { return m_out.good(); }

private:
    std::function<std::string()> m_prefix;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_json;
};

}  // namespace cli

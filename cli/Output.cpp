/*
 * Writes answers to standard output, as text or as JSON lines depending on the mode, and messages
 * to standard error. Line, Object and Flush all go through Text, which flushes each time and so
 * meets a failed write at once.
 */
#include "Output.h"

#include <cerrno>
#include <cstring>

namespace cli {

void COutput::Line(const std::string& text)
{
    if (!m_json)
        Text((m_prefix ? m_prefix() : std::string()) + text + '\n');
}

void COutput::Object(const nlohmann::json& object)
{
    if (m_json)
        Text(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
}

void COutput::Message(const std::string& text) { m_err << "pinvane-cli: " << text << '\n' << std::flush; }

void COutput::Hint(const std::string& text) { m_err << text << '\n' << std::flush; }

void COutput::Text(std::string_view text)
{
    // Cleared so that a value left by an earlier call is not reported as the cause of this
    // failure.
    errno = 0;
    m_out << text << std::flush;
    if (!m_out)
        throw WriteFailure(errno);
}

void COutput::Flush() { Text(""); }

CliExit COutput::WriteFailure(int error)
{
    if (error == EPIPE)
        return CliExit{kExitBrokenPipe, ""};
    return CliExit{kExitDriverFailed,
                   std::string("cannot write to standard output") + (error != 0 ? std::string(": ") + std::strerror(error) : "")};
}

}  // namespace cli

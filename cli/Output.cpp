#include "Output.h"

namespace cli {

void COutput::Line(const std::string& text)
{
    if (!m_json)
        m_out << (m_prefix ? m_prefix() : std::string()) << text << '\n' << std::flush;
}

void COutput::Object(const nlohmann::json& object)
{
    if (m_json)
        m_out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
}

void COutput::Message(const std::string& text) { m_err << "pinvane-cli: " << text << '\n' << std::flush; }

}  // namespace cli

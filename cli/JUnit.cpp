/*
 * Writes a JUnit XML report of the collected cases, with the board and device as suite properties.
 * The constructor opens the file before any result exists, and Write later builds the whole
 * document in memory, sends it out in one go and closes the file. Without the junit option no file
 * is opened and Write does nothing. Values reach the XML through XmlText, which keeps them
 * well-formed whatever bytes a descriptor or message holds.
 */
#include "JUnit.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace cli {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is none.
std::size_t Utf8Length(const std::string& text, std::size_t at)
{
    // The lead byte's top bits give the length: 0xC3 >> 5 is 0x6, so two bytes. A continuation
    // byte in this place matches no pattern and gives 0.
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The size test must come before the loop, which reads up to length - 1 bytes ahead. 0xC0 and
    // 0xC1 could only begin overlong forms of ASCII, so they are refused.
    if (length == 0 || at + length > text.size() || (length == 2 && c < 0xC2))
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) >> 6) != 0x2)
            return 0;
    return length;
}

// A negative duration is written as 0.000000.
std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds < 0 ? 0.0 : seconds);
    return text;
}

// The leading space lets calls be chained straight after an element name. Only the value is
// escaped, so name must already be a valid XML name.
std::string Attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + XmlText(value) + "\"";
}

}  // namespace

// Escapes text for both attributes and element content, hence the quotes as well. A byte that
// starts no valid sequence becomes one '?' and the scan moves on by that single byte, so valid
// text after it survives: 'a', 0xFF, '<' gives "a?&lt;".
std::string XmlText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        // Other control characters, carriage return included, fall to the default and become '?',
        // since XML 1.0 does not allow most of them even when escaped.
        case '\t':
        case '\n':
            out += c;
            break;
        default:
            out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
            break;
        }
        ++i;
    }
    return out;
}

CJUnitReport::CJUnitReport(CSession& session, std::string suiteName) : m_session(session), m_suite(std::move(suiteName))
{
    const auto path = session.options.Text("junit");
    if (!path)
        return;
    m_path = *path;
    session.Device();  // no such device: no file either
    // Opening now reports a path that cannot be created as a usage error at once, not after the
    // run. An existing report is emptied at this point.
    m_file.emplace(m_path, std::ios::binary | std::ios::trunc);
    if (!*m_file)
        throw CliExit{kExitUsage, "cannot create " + PrintableText(m_path) + ": " + std::strerror(errno)};
    // The time is UTC and taken at construction, so it marks the start and not the writing. The
    // stamp has 19 characters and no zone suffix.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &parts);
    m_timestamp = stamp;
}

void CJUnitReport::Write(double seconds)
{
    // Also true after a first Write, which resets the file, so a second call changes nothing.
    if (!m_file)
        return;
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    // Passed cases have no counter of their own: with 5 cases, 1 failed and 1 skipped, the report
    // says tests 5, failures 1, errors 0, skipped 1.
    for (const JUnitCase& c : m_cases) {
        failures += c.outcome == JUnitCase::Outcome::Failed ? 1 : 0;
        errors += c.outcome == JUnitCase::Outcome::Error ? 1 : 0;
        skipped += c.outcome == JUnitCase::Outcome::Skipped ? 1 : 0;
    }
    // Used for both the outer and the inner element, which agree because there is just one suite.
    const std::string counts = Attribute("tests", std::to_string(m_cases.size())) +
                               Attribute("failures", std::to_string(failures)) + Attribute("errors", std::to_string(errors)) +
                               Attribute("skipped", std::to_string(skipped)) + Attribute("time", Seconds(seconds));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites" + Attribute("name", "pinvane-cli") + counts + ">\n";
    xml += "  <testsuite" + Attribute("name", m_suite) + counts + Attribute("timestamp", m_timestamp) + ">\n";
    // The board and the device it ran on, as a farm's CI wants to see them beside the result.
    const ListedDevice& device = m_session.Device();
    const board::Board* board = m_session.Board();
    // Without a board its two properties are still written, with empty values.
    std::vector<std::pair<std::string, std::string>> properties = {
        {"board", board != nullptr ? board->path : ""},
        {"board.name", board != nullptr ? board->name : ""},
        {"device.description", device.description},
        {"device.serial", device.serial},
        {"device.usb", device.usbLocation},
        {"device.chip", device.chip.type},
        {"device.port", port::KindName(m_session.Port().kind)},
        {"driver", m_session.driverName},
    };
    xml += "    <properties>\n";
    for (const auto& [name, value] : properties)
        xml += "      <property" + Attribute("name", name) + Attribute("value", value) + "/>\n";
    xml += "    </properties>\n";
    for (const JUnitCase& c : m_cases) {
        xml +=
            "    <testcase" + Attribute("classname", m_suite) + Attribute("name", c.name) + Attribute("time", Seconds(c.seconds));
        if (c.outcome == JUnitCase::Outcome::Passed) {
            xml += "/>\n";
            continue;
        }
        xml += ">\n      ";
        // A skipped case carries only its message; the longer text is written for failures and
        // errors.
        if (c.outcome == JUnitCase::Outcome::Skipped) {
            xml += "<skipped" + Attribute("message", c.message) + "/>\n";
        } else {
            const char* element = c.outcome == JUnitCase::Outcome::Failed ? "failure" : "error";
            xml += std::string("<") + element + Attribute("message", c.message) +
                   Attribute("type", c.outcome == JUnitCase::Outcome::Failed ? "difference" : "driver") + ">" + XmlText(c.text) +
                   "</" + element + ">\n";
        }
        xml += "    </testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    *m_file << xml;
    // Buffered output may fail only when pushed out, so the state is read after the flush. It is
    // saved before the reset destroys the stream, and the throw waits until the file is closed.
    m_file->flush();
    const bool failed = !*m_file;
    m_file->close();
    m_file.reset();
    if (failed)
        throw CliExit{kExitDriverFailed, "cannot write " + PrintableText(m_path)};
}

}  // namespace cli

/*
 * Each call appends its piece to one string, so call order is file order, and the caller must pair
 * each Scope with an Upscope before Finish.
 */
#include "VcdHeader.h"

#include "PinvaneVersion.h"

#include <chrono>
#include <ctime>

std::string CVcdHeader::DateNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char text[32] = "";
    // gmtime returns null for a time it cannot convert; the date is then empty.
    if (const std::tm* utc = std::gmtime(&now))
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
    return text;
}

CVcdHeader::CVcdHeader(std::string_view date)
{
    m_text = "$date\n  ";
    m_text += date;
    m_text += "\n$end\n$version\n  Pinvane " PINVANE_VERSION_TEXT "\n$end\n";
}

void CVcdHeader::Comment(std::string_view text)
{
    m_text += "$comment\n  ";
    // Goes in unescaped: a "$end" inside the text would close the comment early.
    m_text += text;
    m_text += "\n$end\n";
}

void CVcdHeader::Timescale(const VcdTimescale& timescale) { m_text += "$timescale\n  " + timescale.Text() + "\n$end\n"; }

void CVcdHeader::Scope(std::string_view module)
{
    m_text += "$scope module ";
    m_text += module;
    m_text += " $end\n";
}

void CVcdHeader::Wire(std::string_view id, std::string_view name)
{
    m_text += "$var wire 1 ";
    m_text += id;
    m_text += ' ';
    m_text += name;
    m_text += " $end\n";
}

void CVcdHeader::Upscope() { m_text += "$upscope $end\n"; }

std::string CVcdHeader::Finish()
{
    m_text += "$enddefinitions $end\n";
    // A member is not moved by a plain return; this hands the buffer over, so Finish comes last
    // and once.
    return std::move(m_text);
}

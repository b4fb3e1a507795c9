#include "TomlPrecheck.h"

#include <cstdio>
#include <vector>

namespace tomltext {

namespace {

// Walks the text as the TOML lexer would, far enough to know what is quoted, what is a
// comment, and how deep the keys and brackets reach, and writes what the parser is to see.
// Should it ever read a broken text otherwise than the parser does, the parser still sees
// ASCII alone, and only the error differs.
class CPrecheck {
public:
    CPrecheck(std::string_view text, const std::string& fileName) : m_text(text), m_file(fileName) { m_out.reserve(text.size()); }

    std::string Run()
    {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (IsBareKeyChar(c)) {
                while (m_at < m_text.size() && IsBareKeyChar(m_text[m_at]))
                    m_out += m_text[m_at++];
                Part();
                continue;
            }
            switch (c) {
            case ' ':
            case '\t':
            case '\r':
                m_out += m_text[m_at++];
                break;
            case '.':
                m_out += m_text[m_at++];
                m_dotPending = m_chain > 0;
                break;
            case '"':
                BasicString();
                Part();
                break;
            case '\'':
                LiteralString();
                Part();
                break;
            case '#':
                Comment();
                break;
            default:
                if (IsBeyondAscii(c))
                    Fail("a character beyond ASCII outside quoted text and comments");
                m_out += m_text[m_at++];
                Punctuation(c);
                break;
            }
        }
        return std::move(m_out);
    }

private:
    struct Open {
        std::size_t depth;
        bool list;  // '[' rather than '{'
    };

    static bool IsBareKeyChar(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }
    static bool IsBeyondAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw CTomlTextError(m_file + ":" + std::to_string(m_line) + ": " + what);
    }

    // A bare word or a quoted text: the next part of a dotted key when a dot came before.
    void Part()
    {
        m_chain = m_dotPending ? m_chain + 1 : 1;
        m_dotPending = false;
        CheckDepth(Base() + m_chain);
    }

    // One byte already copied.
    void Punctuation(char c)
    {
        const std::size_t keyParts = m_chain;
        m_chain = 0;
        m_dotPending = false;
        switch (c) {
        case '\n':
            ++m_line;
            if (m_open.empty())
                m_afterEquals = false;
            break;
        case '=':
            if (m_open.empty())
                m_afterEquals = true;
            m_keyParts = keyParts;
            break;
        case ',':
            m_keyParts = 0;
            break;
        case '[':
            if (m_open.empty() && !m_afterEquals) {
                if (!m_inHeader) {
                    m_inHeader = true;
                    HeaderStart();
                }
                break;
            }
            [[fallthrough]];
        case '{':
            m_open.push_back({Base() + m_keyParts + 1, c == '['});
            m_keyParts = 0;
            CheckDepth(m_open.back().depth);
            break;
        case ']':
            if (m_inHeader) {
                m_inHeader = false;
                m_headerParts = keyParts;
                if (m_at < m_text.size() && m_text[m_at] == ']')
                    m_out += m_text[m_at++];
                break;
            }
            if (!m_open.empty())
                m_open.pop_back();
            break;
        case '}':
            // The parser takes a value for granted after a list's '[' or ','.
            if (!m_open.empty() && m_open.back().list)
                Fail("a '}' inside a list");
            if (!m_open.empty())
                m_open.pop_back();
            break;
        default:
            break;
        }
    }

    // Past the first '[' of a table header: the parser takes for granted that a key (or the
    // closing bracket) comes next.
    void HeaderStart() const
    {
        std::size_t at = m_at < m_text.size() && m_text[m_at] == '[' ? m_at + 1 : m_at;
        while (at < m_text.size() && (m_text[at] == ' ' || m_text[at] == '\t'))
            ++at;
        if (at < m_text.size() && !IsBareKeyChar(m_text[at]) && m_text[at] != '"' && m_text[at] != '\'' && m_text[at] != ']')
            Fail("a table header must start with its name");
    }

    // The depth that a key part at this point adds to.
    std::size_t Base() const
    {
        if (m_inHeader)
            return 0;
        return m_open.empty() ? m_headerParts : m_open.back().depth;
    }

    void CheckDepth(std::size_t depth) const
    {
        if (depth > kDeepestTomlNesting)
            Fail("keys and tables nested more than " + std::to_string(kDeepestTomlNesting) + " deep");
    }

    // The code point that starts at `at`, and its length in bytes; fails for text not in UTF-8.
    char32_t CodePoint(std::size_t at, std::size_t& length) const
    {
        const auto lead = static_cast<unsigned char>(m_text[at]);
        char32_t value = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            Fail("the text is not UTF-8");
        }
        if (at + length > m_text.size())
            Fail("the text is not UTF-8");
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(m_text[at + i]);
            if ((next & 0xC0u) != 0x80u)
                Fail("the text is not UTF-8");
            value = value << 6 | (next & 0x3Fu);
        }
        if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
            (value >= 0xD800 && value <= 0xDFFF))
            Fail("the text is not UTF-8");
        return value;
    }

    // The character beyond ASCII at m_at, written as an escape of a basic string.
    void EscapeBeyondAscii()
    {
        std::size_t length = 0;
        const char32_t value = CodePoint(m_at, length);
        char escape[16];
        std::snprintf(escape, sizeof escape, value <= 0xFFFF ? "\\u%04X" : "\\U%08X", static_cast<unsigned>(value));
        m_out += escape;
        m_at += length;
    }

    // How many of the delimiter (" or ') start at `at`.
    std::size_t Count(std::size_t at, char delimiter) const
    {
        std::size_t count = 0;
        while (at + count < m_text.size() && m_text[at + count] == delimiter)
            ++count;
        return count;
    }

    // At a closing delimiter of a multi-line string: up to two more quotes before the last three
    // belong to the text. Returns how many quotes are text, and sets `closes`.
    std::size_t QuotesBeforeClosing(char delimiter, bool& closes) const
    {
        const std::size_t run = Count(m_at, delimiter);
        closes = run >= 3;
        if (!closes)
            return run;
        return run <= 5 ? run - 3 : 0;
    }

    void BasicString()
    {
        const bool multiLine = Count(m_at, '"') >= 3;
        const std::size_t opening = multiLine ? 3 : 1;
        m_out.append(m_text.substr(m_at, opening));
        m_at += opening;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                if (!multiLine) {
                    m_out += m_text[m_at++];
                    return;
                }
                bool closes = false;
                const std::size_t quotes = QuotesBeforeClosing('"', closes);
                m_out.append(quotes + (closes ? 3 : 0), '"');
                m_at += quotes + (closes ? 3 : 0);
                if (closes)
                    return;
            } else if (c == '\\') {
                Escape();
            } else if (IsBeyondAscii(c)) {
                EscapeBeyondAscii();
            } else {
                m_out += m_text[m_at++];
                if (c == '\n') {
                    ++m_line;
                    if (!multiLine)
                        return;  // unterminated: the parser says so
                }
            }
        }
    }

    // At a backslash in a basic string.
    void Escape()
    {
        m_out += m_text[m_at++];
        if (m_at >= m_text.size())
            return;
        const char next = m_text[m_at];
        if (IsBeyondAscii(next))
            Fail("a backslash before a character beyond ASCII");
        if (next == '\\' || next == '"')
            m_out += m_text[m_at++];  // escaped, so it neither escapes nor ends the string
    }

    // A literal string holding characters beyond ASCII is written as a basic string, so that
    // they can be escaped.
    void LiteralString()
    {
        const bool multiLine = Count(m_at, '\'') >= 3;
        const std::size_t opening = multiLine ? 3 : 1;
        const std::size_t start = m_at + opening;
        // Find its end and what it holds.
        std::size_t end = start;
        std::size_t closing = 0;
        std::size_t trailingQuotes = 0;
        bool beyondAscii = false;
        while (end < m_text.size()) {
            const char c = m_text[end];
            if (c == '\'') {
                if (!multiLine) {
                    closing = 1;
                    break;
                }
                const std::size_t run = Count(end, '\'');
                if (run >= 3) {
                    trailingQuotes = run <= 5 ? run - 3 : 0;
                    closing = 3;
                    break;
                }
                end += run;
                continue;
            }
            if (c == '\n' && !multiLine)
                break;  // unterminated
            beyondAscii = beyondAscii || IsBeyondAscii(c);
            ++end;
        }
        end += trailingQuotes;

        if (!beyondAscii) {
            for (std::size_t i = m_at; i < end + closing; ++i) {
                if (m_text[i] == '\n')
                    ++m_line;
            }
            m_out.append(m_text.substr(m_at, end + closing - m_at));
            m_at = end + closing;
            return;
        }
        const std::string_view quote = multiLine ? "\"\"\"" : "\"";
        m_out += quote;
        m_at = start;
        while (m_at < end) {
            const char c = m_text[m_at];
            if (IsBeyondAscii(c)) {
                EscapeBeyondAscii();
                continue;
            }
            if (c == '\\' || c == '"')
                m_out += '\\';
            if (c == '\n')
                ++m_line;
            m_out += c;
            ++m_at;
        }
        if (closing > 0)
            m_out += quote;
        m_at = end + closing;
    }

    void Comment()
    {
        while (m_at < m_text.size() && m_text[m_at] != '\n') {
            if (IsBeyondAscii(m_text[m_at])) {
                std::size_t length = 0;
                CodePoint(m_at, length);
                m_out += '?';
                m_at += length;
            } else {
                m_out += m_text[m_at++];
            }
        }
    }

    std::string_view m_text;
    const std::string& m_file;
    std::string m_out;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    std::size_t m_chain = 0;  // parts of the dotted key being read
    bool m_dotPending = false;
    std::size_t m_keyParts = 0;  // parts of the key before the last '='
    bool m_afterEquals = false;  // a top-level value is being read
    bool m_inHeader = false;
    std::size_t m_headerParts = 0;  // parts of the last table header
    std::vector<Open> m_open;       // each open list and inline table
};

}  // namespace

std::string PrecheckTomlText(std::string_view text, const std::string& fileName) { return CPrecheck(text, fileName).Run(); }

}  // namespace tomltext

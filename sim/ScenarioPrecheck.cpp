#include "ScenarioPrecheck.h"

#include "CreateDriver.h"

#include <vector>

namespace sim {

namespace {

// Walks the text as the TOML lexer would, far enough to know what is quoted, what is a
// comment, and how deep the keys and brackets reach.
class CPrecheck {
public:
    CPrecheck(std::string_view text, const std::string& fileName) : m_text(text), m_file(fileName) {}

    void Run()
    {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (IsBareKeyChar(c)) {
                while (m_at < m_text.size() && IsBareKeyChar(m_text[m_at]))
                    ++m_at;
                Part();
                continue;
            }
            ++m_at;
            switch (c) {
            case ' ':
            case '\t':
            case '\r':
                break;
            case '.':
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
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
                break;
            default:
                Punctuation(c);
                break;
            }
        }
    }

private:
    static bool IsBareKeyChar(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }
    static bool IsBeyondAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw ScenarioError(m_file + ":" + std::to_string(m_line) + ": " + what);
    }

    // A bare word or a quoted text: the next part of a dotted key when a dot came before.
    void Part()
    {
        m_chain = m_dotPending ? m_chain + 1 : 1;
        m_dotPending = false;
        CheckDepth(Base() + m_chain);
    }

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
            m_open.push_back(Base() + m_keyParts + 1);
            m_keyParts = 0;
            CheckDepth(m_open.back());
            break;
        case ']':
            if (m_inHeader) {
                m_inHeader = false;
                m_headerParts = keyParts;
                if (m_at < m_text.size() && m_text[m_at] == ']')
                    ++m_at;
                break;
            }
            [[fallthrough]];
        case '}':
            if (!m_open.empty())
                m_open.pop_back();
            break;
        default:
            if (IsBeyondAscii(c))
                Fail("a character beyond ASCII outside quoted text and comments");
            break;
        }
    }

    // Past the first '[' of a table header: the parser takes for granted that a key (or the
    // closing bracket) comes next, and runs on undefined when anything else does.
    void HeaderStart() const
    {
        std::size_t at = m_at < m_text.size() && m_text[m_at] == '[' ? m_at + 1 : m_at;
        while (at < m_text.size() && (m_text[at] == ' ' || m_text[at] == '\t'))
            ++at;
        if (at < m_text.size() && !IsBareKeyChar(m_text[at]) && m_text[at] != '"' && m_text[at] != '\'' &&
            m_text[at] != ']')
            Fail("a table header must start with its name");
    }

    // The depth that a key part at this point adds to.
    std::size_t Base() const
    {
        if (m_inHeader)
            return 0;
        return m_open.empty() ? m_headerParts : m_open.back();
    }

    void CheckDepth(std::size_t depth) const
    {
        if (depth > kDeepestScenarioNesting)
            Fail("keys and tables nested more than " + std::to_string(kDeepestScenarioNesting) + " deep");
    }

    bool Opens(std::string_view quotes) const { return m_text.substr(m_at, quotes.size()) == quotes; }

    // Past the opening quote.
    void BasicString()
    {
        const bool multiLine = Opens("\"\"");
        if (multiLine)
            m_at += 2;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '\n') {
                ++m_line;
                if (!multiLine)
                    return;  // unterminated: the parser says so
            } else if (c == '\\') {
                Escape(multiLine);
            } else if (c == '"' && (!multiLine || Opens("\"\""))) {
                if (multiLine)
                    m_at += 2;
                return;
            }
        }
    }

    // Past a backslash. In a multi-line string the parser tests what follows it, and what
    // follows the white space after it, as white space.
    void Escape(bool multiLine)
    {
        if (!multiLine) {
            if (m_at < m_text.size() && m_text[m_at] != '\n')
                ++m_at;
            return;
        }
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r' ||
                                        m_text[m_at] == '\n')) {
            if (m_text[m_at] == '\n')
                ++m_line;
            ++m_at;
        }
        if (m_at < m_text.size() && IsBeyondAscii(m_text[m_at]))
            Fail("a character beyond ASCII after a backslash (write it as \\uXXXX)");
        if (m_at < m_text.size() && (m_text[m_at] == '\\' || m_text[m_at] == '"'))
            ++m_at;  // escaped, so it neither escapes nor ends the string
    }

    void LiteralString()
    {
        const bool multiLine = Opens("''");
        if (multiLine)
            m_at += 2;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '\n') {
                ++m_line;
                if (!multiLine)
                    return;
            } else if (c == '\'' && (!multiLine || Opens("''"))) {
                if (multiLine)
                    m_at += 2;
                return;
            }
        }
    }

    std::string_view m_text;
    const std::string& m_file;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    std::size_t m_chain = 0;        // parts of the dotted key being read
    bool m_dotPending = false;
    std::size_t m_keyParts = 0;     // parts of the key before the last '='
    bool m_afterEquals = false;     // a top-level value is being read
    bool m_inHeader = false;
    std::size_t m_headerParts = 0;  // parts of the last table header
    std::vector<std::size_t> m_open;  // the depth inside each open array and inline table
};

} // namespace

void PrecheckScenarioText(std::string_view text, const std::string& fileName)
{
    CPrecheck(text, fileName).Run();
}

} // namespace sim

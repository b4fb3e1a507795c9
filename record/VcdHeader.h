#pragma once
// The declarations that open a Value Change Dump, as the recorder and the capture write them:
// the date and the program's version, comments, the timescale, scopes of one-bit wires, and the
// end of the definitions, each keyword's text on a line of its own, indented.
#include "record/VcdTimescale.h"

#include <string>
#include <string_view>

class CVcdHeader {
public:
    // The present moment in UTC, as $date shows it: "2027-01-05T01:30:00Z".
    static std::string DateNow();

    // Begins with $date (as given) and $version.
    explicit CVcdHeader(std::string_view date);

    // A comment; a text of several lines indents the lines after the first itself.
    void Comment(std::string_view text);
    void Timescale(const VcdTimescale& timescale);
    void Scope(std::string_view module);
    void Wire(std::string_view id, std::string_view name);
    void Wire(char id, std::string_view name) { Wire(std::string_view(&id, 1), name); }
    void Upscope();
    // Ends the definitions; the whole header.
    std::string Finish();

private:
    std::string m_text;
};

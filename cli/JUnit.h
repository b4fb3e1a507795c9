#pragma once
// --junit FILE on run and probe: the result as JUnit XML, in the shape GitLab, Jenkins and
// pytest's --junit-xml give it: one testsuite in a testsuites root, the board and device as
// properties, one testcase per expect (or per probed net), times in seconds.
#include "Session.h"

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct JUnitCase {
    std::string name;
    double seconds = 0;
    enum class Outcome { Passed, Failed, Error, Skipped } outcome = Outcome::Passed;
    std::string message;  // the failure's, error's or skip's one line
    std::string text;     // the failure's whole text: expected and seen
};

class CJUnitReport {
public:
    // Without --junit, nothing. The file is made at once, before the device is opened, so that
    // one that cannot be made changes nothing: CliExit(usage) then.
    CJUnitReport(CSession& session, std::string suiteName);

    bool Wanted() const { return m_file.has_value(); }
    void Add(JUnitCase testCase) { m_cases.push_back(std::move(testCase)); }
    // Writes the file: the suite with its properties and cases. CliExit(1) when writing fails.
    void Write(double seconds);

private:
    CSession& m_session;
    std::string m_path;
    std::string m_suite;
    std::string m_timestamp;  // when the suite began, UTC
    std::optional<std::ofstream> m_file;
    std::vector<JUnitCase> m_cases;
};

// Text for an XML attribute or element: the five specials escaped, and what XML 1.0 cannot hold
// (control characters, bytes that are not UTF-8) replaced by '?'.
std::string XmlText(const std::string& text);

}  // namespace cli

// The man page has a section for every verb and an entry for every option, where its verbs are.
#include "cli/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// The words of a man page's tag line without its escapes: ".BR \-t ", " \-\-toggle=\fIDUR\fR" is
// ".BR", "-t", "--toggle", "DUR".
std::vector<std::string> TagWords(std::string line)
{
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    std::vector<std::string> words;
    std::string word;
    for (const char c : line + " ") {
        if (std::string_view(" ,=[]\"").find(c) == std::string_view::npos) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// What the page leaves out: "verb mon", "option --num-events", "option -n".
std::vector<std::string> Undocumented(const std::string& page)
{
    std::set<std::string> sections;                   // .SS under VERBS
    std::map<std::string, std::set<std::string>> at;  // option word: the sections its entries are in
    std::istringstream in(page);
    std::string section;
    std::string chapter;
    bool tag = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".SH ")) {
            chapter = line.substr(4);
            section = chapter;
        } else if (line.starts_with(".SS ") && chapter == "VERBS") {
            section = line.substr(4);
            sections.insert(section);
        } else if (tag) {
            for (const std::string& word : TagWords(line))
                at[word].insert(section);
        }
        tag = line == ".TP";
    }
    std::vector<std::string> missing;
    for (const cli::Verb& verb : cli::Verbs()) {
        if (!sections.contains(verb.name))
            missing.push_back(std::string("verb ") + verb.name);
    }
    for (const cli::CliOption& option : cli::CliOptions()) {
        std::vector<std::string> names = {"--" + option.decl.longName};
        if (option.decl.shortName != '\0')
            names.push_back(std::string("-") + option.decl.shortName);
        for (const std::string& name : names) {
            // In OPTIONS, or in the section of a verb that takes it.
            const std::set<std::string>& where = at[name];
            const bool found = where.contains("OPTIONS") || std::any_of(where.begin(), where.end(), [&](const std::string& s) {
                                   return cli::FindVerb(s) != nullptr && option.TakenBy(s);
                               });
            if (!found)
                missing.push_back("option " + name);
        }
    }
    return missing;
}

std::string Page()
{
#ifdef PINVANE_CLI_MAN_PAGE
    std::ifstream file(PINVANE_CLI_MAN_PAGE);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
#else
    return "";
#endif
}

}  // namespace

TEST(CliManPage, DocumentsEveryVerbAndOption)
{
    const std::string page = Page();
    if (page.empty())
        GTEST_SKIP() << "the man page is built for Linux";
    EXPECT_EQ(Undocumented(page), std::vector<std::string>());

    // The check itself: a verb without its section, an option without its entry, and an option
    // under a verb that does not take it are each found.
    const auto edited = [&](std::vector<std::pair<std::string, std::string>> edits) {
        std::string changed = page;
        for (const auto& [cut, by] : edits) {
            const std::size_t at = changed.find(cut);
            EXPECT_NE(at, std::string::npos) << cut;
            if (at != std::string::npos)
                changed.replace(at, cut.size(), by);
        }
        return Undocumented(changed);
    };
    using Missing = std::vector<std::string>;
    EXPECT_EQ(edited({{".SS probe\n", ""}}), Missing{"verb probe"});
    EXPECT_EQ(edited({{".BR \\-n \", \" \\-\\-num\\-events=\\fIN\\fR\n", ".B \\-\\-num\n"}}),
              (Missing{"option --num-events", "option -n"}));
    EXPECT_EQ(edited({{".BI \\-\\-vcd= FILE\n", ".B record\n"}, {".SS get\n", ".SS get\n.TP\n.BI \\-\\-vcd= FILE\n"}}),
              Missing{"option --vcd"});
}

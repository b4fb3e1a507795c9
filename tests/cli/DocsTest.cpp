// The documents agree with the declarations and the driver table: the man page has a section for
// every verb and an entry for every option, where its verbs are; both man pages and README list
// exactly the drivers that the build knows.
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Options.h"
#include "driver/table/DriverTable.h"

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

// A document of the build (the man pages) or of the source (README), or "" on a build that has
// none (Windows).
std::string Document(const std::string& name, bool generated)
{
#ifdef PINVANE_GENERATED_DOCS
    std::ifstream file(std::string(generated ? PINVANE_GENERATED_DOCS : PINVANE_SOURCE_DOCS) + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
#else
    (void)name;
    (void)generated;
    return "";
#endif
}

std::string Page() { return Document("pinvane-cli.1", true); }

// The lines of text from the first that starts with `from` up to the first after it that starts
// with one of `to`.
std::vector<std::string> Stretch(const std::string& text, const std::string& from, const std::vector<std::string>& to)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (inside && std::any_of(to.begin(), to.end(), [&](const std::string& end) { return line.starts_with(end); }))
            break;
        if (inside)
            lines.push_back(line);
        inside = inside || line.starts_with(from);
    }
    return lines;
}

// The drivers a man page's --driver entry names, one ".B name" line each.
std::set<std::string> DriversOfManPage(const std::string& page)
{
    std::set<std::string> names;
    for (const std::string& line : Stretch(page, ".BI \\-\\-driver= NAME", {".TP", ".SH", ".SS"})) {
        if (line.starts_with(".B "))
            names.insert(line.substr(3));
    }
    return names;
}

// README's Drivers section, one "- `name`: ..." item each.
std::set<std::string> DriversOfReadme(const std::string& readme)
{
    std::set<std::string> names;
    const std::regex item(R"(^- `([a-z0-9]+)`:)");
    for (const std::string& line : Stretch(readme, "## Drivers", {"## "})) {
        std::smatch match;
        if (std::regex_search(line, match, item))
            names.insert(match[1]);
    }
    return names;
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
    EXPECT_EQ(edited({{".BI \\-\\-idle\\-timeout= DUR\n", ".B idle\n"},
                      {".SS get\n", ".SS get\n.TP\n.BI \\-\\-idle\\-timeout= DUR\n"}}),
              Missing{"option --idle-timeout"});
}

// Scripts act on the status: every one the program can end with is in --help and in the man
// page's EXIT STATUS.
TEST(CliManPage, HelpAndThePageListEveryExitStatus)
{
    const int statuses[] = {cli::kExitDone,     cli::kExitDriverFailed, cli::kExitUsage,      cli::kExitDifference,
                            cli::kExitNoDevice, cli::kExitAccessDenied, cli::kExitSyncFault,  cli::kExitHeld,
                            cli::kExitHangUp,   cli::kExitInterrupt,    cli::kExitBrokenPipe, cli::kExitTerminate};
    const std::string usage = cli::UsageText();
    const std::string help = usage.substr(usage.find("Exit status:"));
    const std::vector<std::string> page = Stretch(Page(), ".SH EXIT STATUS", {".SH "});
    for (const int status : statuses) {
        const std::string n = std::to_string(status);
        EXPECT_TRUE(std::regex_search(help, std::regex("[ (]" + n + " "))) << "--help lacks " << n;
        if (Page().empty())
            continue;
        EXPECT_TRUE(std::any_of(page.begin(), page.end(),
                                [&](const std::string& line) {
                                    return line == ".B " + n ||
                                           std::regex_search(line, std::regex("^\\.BR (.*[ \"])?" + n + "([ \"]|$)"));
                                }))
            << "the man page lacks " << n;
    }
}

TEST(DriverDocs, EveryListOfDriversHasExactlyTheBuildsDrivers)
{
    // The configure summary's names are the rows' own.
    const auto rows = DriverRows();
    const auto known = DriverNamesOfTheBuild();
    ASSERT_GE(known.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_STREQ(known[i], rows[i]->name);

    const std::string window = Document("pinvane.1", true);
    if (window.empty())
        GTEST_SKIP() << "the man pages are built for Linux";
    const std::set<std::string> drivers(known.begin(), known.end());
    EXPECT_EQ(DriversOfManPage(Page()), drivers) << "pinvane-cli.1";
    EXPECT_EQ(DriversOfManPage(window), drivers) << "pinvane.1";
    EXPECT_EQ(DriversOfReadme(Document("README.md", false)), drivers) << "README.md";

    // The window's synopsis names them too: ".IR d2xx | libftdi | sim ]".
    std::string synopsis;
    for (const char* name : known)
        synopsis += (synopsis.empty() ? "" : " | ") + std::string(name);
    EXPECT_NE(window.find(".IR " + synopsis + " ]"), std::string::npos) << synopsis;

    // The checks see a driver that a list lacks.
    std::string lacking = Page();
    lacking.replace(lacking.find(".B sim\n"), 7, "");
    EXPECT_FALSE(DriversOfManPage(lacking).contains("sim"));
}

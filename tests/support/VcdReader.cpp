/*
 * Parses a VCD file token by token, header first and then value changes, and answers what a wire
 * held at a given time. ReadVcd stops at the first breach it reports and leaves what it had
 * gathered in the result, so error has to be looked at first. ValueAt relies on the ascending
 * times that ReadVcd enforces.
 */
#include "VcdReader.h"

#include <fstream>
#include <sstream>

VcdFile ReadVcd(const std::string& path)
{
    VcdFile file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        file.error = "cannot open " + path;
        return file;
    }
    std::map<std::string, std::string> nameOf;  // id -> name
    bool body = false;
    std::uint64_t time = 0;
    bool timeSeen = false;
    std::string token;
    while (in >> token) {
        if (token[0] == '$') {
            const std::string keyword = token.substr(1);
            // In the body, $dumpvars and its $end are passed over, so the values between them are
            // read like other changes.
            if (keyword == "dumpvars" || keyword == "end") {
                if (!body) {
                    file.error = "stray " + token;
                    return file;
                }
                continue;
            }
            if (body && keyword != "comment") {
                file.error = "$" + keyword + " after the definitions";
                return file;
            }
            std::vector<std::string> words;
            std::string word;
            while (in >> word && word != "$end")
                words.push_back(word);
            // word is $end only if the loop found it; when the file runs out first, it holds
            // something else.
            if (word != "$end") {
                file.error = "$" + keyword + " without $end";
                return file;
            }
            std::string joined;
            for (const auto& w : words)
                joined += (joined.empty() ? "" : " ") + w;
            if (!body)
                file.sections.push_back(keyword);
            if (keyword == "timescale") {
                file.timescale = joined;
            } else if (keyword == "comment") {
                file.comments.push_back(joined);
            } else if (keyword == "var") {
                // Accepts the form "wire 1 ! clk", where ! is the id and clk the name.
                if (words.size() != 4 || words[0] != "wire" || words[1] != "1") {
                    file.error = "unexpected $var " + joined;
                    return file;
                }
                nameOf[words[2]] = words[3];
                file.names.push_back(words[3]);
            } else if (keyword == "enddefinitions") {
                body = true;
            }
        } else if (!body) {
            file.error = "stray " + token + " in the header";
            return file;
        } else if (token[0] == '#') {
            const std::uint64_t next = std::stoull(token.substr(1));
            // timeSeen lets the first time be 0, which would otherwise fail against the initial
            // value of time.
            if (timeSeen && next <= time) {
                file.error = "time " + token + " does not increase";
                return file;
            }
            time = next;
            timeSeen = true;
            file.times.push_back(time);
        } else {
            // "1!" gives the wire with id ! the value 1. A change ahead of the first time is
            // refused, as it has no time to be stored under.
            const auto it = nameOf.find(token.substr(1));
            if (!timeSeen || it == nameOf.end() || std::string("01xz").find(token[0]) == std::string::npos) {
                file.error = "bad value change " + token;
                return file;
            }
            file.changes[it->second].emplace_back(time, token[0]);
        }
    }
    if (!body)
        file.error = "no $enddefinitions";
    return file;
}

char ValueAt(const VcdFile& file, const std::string& name, std::uint64_t time)
{
    char value = '?';
    const auto it = file.changes.find(name);
    if (it == file.changes.end())
        return value;
    // With 0 written at time 0 and 1 at time 5, time 4 gives 0 and time 5 gives 1. Of several
    // values at one time, the last counts.
    for (const auto& [at, v] : it->second) {
        if (at > time)
            break;
        value = v;
    }
    return value;
}

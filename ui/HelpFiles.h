#pragma once
// Which user guide and manual page the help key names: those that exist for the way the
// program was started. From a build tree, the source's README and the build's generated
// manual page; installed, the installed ones.
#include <string>
#include <vector>

struct HelpFiles {
    std::string guide;   // the user guide's path; empty when none is there
    std::string manual;  // the command that shows the manual page; empty when none is there
};

// programDir: the directory of the running executable. guides, manPages: where an installed
// program's files are, first choice first.
HelpFiles FindHelpFiles(const std::string& programDir, const std::vector<std::string>& guides,
                        const std::vector<std::string>& manPages);

// Whether the program finds a display before it starts Qt, from the environment alone: the
// platform plugins that need none, unset and empty variables, and names that reach nothing.
#include "app/DisplayProbe.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string problem;  // empty: reachable, or left to Qt
};

class DisplayProbe : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayProbe, SaysWhyOrNothing)
{
    const Case& c = GetParam();
    const auto lookup = [&](const char* name) -> const char* {
        const auto found = c.env.find(name);
        return found != c.env.end() ? found->second.c_str() : nullptr;
    };
    EXPECT_EQ(DisplayProblem(lookup), c.problem);
}

#if defined(__unix__) && !defined(__APPLE__)
// Display numbers far above what a machine runs, so that nothing listens there.
INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayProbe,
    ::testing::Values(
        Case{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
        Case{"NothingSet", {}, "no display (DISPLAY and WAYLAND_DISPLAY are unset)"},
        Case{"BothEmpty", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "no display (DISPLAY and WAYLAND_DISPLAY are unset)"},
        Case{"FreeNumber", {{"DISPLAY", ":64999"}}, "cannot open the display (DISPLAY=:64999)"},
        Case{"FreeNumberWithScreen", {{"DISPLAY", "unix:64999.0"}}, "cannot open the display (DISPLAY=unix:64999.0)"},
        Case{"NoNumber", {{"DISPLAY", "garbage"}}, "cannot open the display (DISPLAY=garbage)"},
        Case{"RemoteHostLeftToXlib", {{"DISPLAY", "example.invalid:0"}}, ""},
        Case{"XcbAskedButNoX",
             {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-64999"}, {"XDG_RUNTIME_DIR", "/nonexistent"}},
             "no display for QT_QPA_PLATFORM=xcb (DISPLAY is unset)"},
        // The platform the user asked for is the one named, with its own variable.
        Case{"WaylandAskedWithoutCompositor",
             {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}},
             "no display for QT_QPA_PLATFORM=wayland (WAYLAND_DISPLAY is unset)"},
        Case{"WaylandAskedNotThere",
             {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-64999"}, {"XDG_RUNTIME_DIR", "/nonexistent"}},
             "cannot open the display (QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY=wayland-64999)"},
        Case{"WaylandNotThere",
             {{"WAYLAND_DISPLAY", "wayland-64999"}, {"XDG_RUNTIME_DIR", "/nonexistent"}},
             "cannot open the display (WAYLAND_DISPLAY=wayland-64999)"},
        Case{"NeitherThere",
             {{"DISPLAY", ":64999"}, {"WAYLAND_DISPLAY", "/nonexistent/wayland-0"}},
             "cannot open the display (DISPLAY=:64999, WAYLAND_DISPLAY=/nonexistent/wayland-0)"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
#endif

}  // namespace

#include "startup/DisplayPlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace cw {
namespace {

// Where the window runs, by session and by what the user chose himself. Under a compositor,
// with the real programs, in WaylandSessionTest.cpp.
TEST(DisplayPlatform, OnWaylandTheWindowRunsOnXWaylandUnlessTheUserChoseAPlatform) {
    struct rCase {
        const char* Name;
        rDisplayEnvironment Environment;
        std::vector<const char*> Arguments; // after the program's name
        const char* Platform;
        const char* Notice; // a part the notice must hold; "" for no notice
    } cases[] = {
        {"KDE Plasma", {"wayland-0", "wayland", "", ":1"}, {}, "xcb", "XWayland (display :1)"},
        {"session type alone", {"", "wayland", "", ":0"}, {"clip.mkv"}, "xcb", "XWayland"},
        {"socket alone", {"wayland-1", "", "", ":0"}, {}, "xcb", "XWayland"},
        // Qt leaves an empty variable aside, and so does the choice.
        {"empty QT_QPA_PLATFORM", {"wayland-0", "wayland", "", ":0"}, {}, "xcb", "XWayland"},
        {"no XWayland", {"wayland-0", "wayland", "", ""}, {}, "", "install XWayland"},
        {"QT_QPA_PLATFORM", {"wayland-0", "wayland", "wayland", ":0"}, {}, "", ""},
        {"-platform", {"wayland-0", "", "", ":0"}, {"a.mkv", "-platform", "wayland"}, "", ""},
        {"--platform", {"wayland-0", "", "", ""}, {"--platform", "wayland"}, "", ""},
        // Qt ignores the word without a name after it.
        {"-platform without a name", {"wayland-0", "", "", ":0"}, {"-platform"}, "xcb", "XWayland"},
        {"X11 session", {"", "x11", "", ":0"}, {}, "", ""},
        {"no session (a terminal)", {"", "tty", "", ""}, {}, "", ""},
    };
    for (const rCase& c : cases) {
        std::vector<const char*> argv{"clipwright"};
        argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
        const rDisplayChoice choice =
            ChooseDisplayPlatform(c.Environment, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(choice.Platform, c.Platform) << c.Name;
        if (*c.Notice == '\0')
            EXPECT_EQ(choice.Notice, "") << c.Name;
        else
            EXPECT_NE(choice.Notice.find(c.Notice), std::string::npos)
                << c.Name << ": " << choice.Notice;
        EXPECT_EQ(choice.Notice.find('\n'), std::string::npos) << "one line: " << c.Name;
    }
}

} // namespace
} // namespace cw

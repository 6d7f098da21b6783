/*
 * Decides, before Qt starts, whether a Wayland session should run the window on X11 through
 * XWayland, and applies that choice. UseDisplayPlatform reads four environment variables through
 * Variable and passes them, with the arguments, to ChooseDisplayPlatform. That function works only
 * on the values it is given, so the choice can be tested without touching the environment. Any
 * notice goes to standard error, and a non-empty platform is written to QT_QPA_PLATFORM.
 */
#include "startup/DisplayPlatform.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace cw {

namespace {

// Either sign is enough: a set WAYLAND_DISPLAY, or XDG_SESSION_TYPE exactly "wayland".
bool IsWaylandSession(const rDisplayEnvironment& environment) {
    return !environment.WaylandDisplay.empty() || environment.SessionType == "wayland";
}

// Qt takes "-platform NAME" (or "--platform NAME") wherever it stands; without a name after it
// Qt ignores the word, and so does the choice.
bool NamesPlatform(int argc, const char* const argv[]) {
    // argv[0] is skipped, and the last argument is never checked, because nothing follows it:
    // {"prog", "-platform"} gives argc 2, so the loop does not run.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform")
            return true;
    }
    return false;
}

// An unset variable and an empty one both give "".
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

rDisplayChoice ChooseDisplayPlatform(const rDisplayEnvironment& environment, int argc,
                                     const char* const argv[]) {
    // Any of these gives an empty platform and an empty notice, so Qt chooses by itself and
    // nothing is logged.
    if (!IsWaylandSession(environment) || !environment.QtPlatform.empty() ||
        NamesPlatform(argc, argv))
        return {};
    // Without DISPLAY, xcb could not connect, so the platform is left empty and only a notice is
    // given.
    if (environment.X11Display.empty())
        return {"", "Wayland session without XWayland (DISPLAY is not set): the preview and the "
                    "Trim page cannot play inside their panels; install XWayland (the Debian "
                    "package xwayland) for them."};
    return {"xcb", "Wayland session: running on X11 through XWayland (display " +
                       environment.X11Display +
                       ") so that the preview and the Trim page play inside their panels; "
                       "QT_QPA_PLATFORM=wayland runs on Wayland itself."};
}

bool UseDisplayPlatform(int argc, const char* const argv[]) {
    const rDisplayEnvironment environment{Variable("WAYLAND_DISPLAY"), Variable("XDG_SESSION_TYPE"),
                                          Variable("QT_QPA_PLATFORM"), Variable("DISPLAY")};
    const rDisplayChoice choice = ChooseDisplayPlatform(environment, argc, argv);
    if (!choice.Notice.empty())
        std::fprintf(stderr, "clipwright: %s\n", choice.Notice.c_str());
    if (choice.Platform.empty())
        return false;
    // This must happen before the application object reads the variable.
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(choice.Platform));
    return true;
}

} // namespace cw

#pragma once

#include <string>

// Which of Qt's platforms the window runs on. The player draws into its panels by adopting
// their native windows, which SDL can do with X11 windows only; on a Wayland session Qt would
// pick its Wayland platform where that plugin is installed, and the preview and the Trim page
// would then play in a window of their own. So on Wayland the window runs on X11 through
// XWayland, unless the user chose a platform himself.
namespace cw {

// The environment's say in the choice; an empty value stands for an unset variable, as Qt
// and the X and Wayland libraries take it.
struct rDisplayEnvironment {
    std::string WaylandDisplay; // WAYLAND_DISPLAY
    std::string SessionType;    // XDG_SESSION_TYPE
    std::string QtPlatform;     // QT_QPA_PLATFORM: the user's own choice
    std::string X11Display;     // DISPLAY: where XWayland (or an X server) listens
};

struct rDisplayChoice {
    std::string Platform; // the Qt platform to run on; empty: Qt's own choice
    std::string Notice;   // one line for the log, telling the choice; empty: nothing to tell
};

// The choice for a start with these arguments (argv[0] the program) in environment: "xcb" on
// a Wayland session that has XWayland, when neither QT_QPA_PLATFORM nor a "-platform NAME"
// argument (which Qt takes) names a platform; on a Wayland session without XWayland only a
// notice of what that means and how to change it. Nothing off a Wayland session.
rDisplayChoice ChooseDisplayPlatform(const rDisplayEnvironment& environment, int argc,
                                     const char* const argv[]);

// Makes the choice for this process from its environment and arguments, writes its notice
// to standard error and sets QT_QPA_PLATFORM to its platform. Call before the application is
// made; returns whether QT_QPA_PLATFORM was set, so that the caller can take it away again
// once Qt has read it.
bool UseDisplayPlatform(int argc, const char* const argv[]);

} // namespace cw

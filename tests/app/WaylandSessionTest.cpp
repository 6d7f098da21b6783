// The window program on a Wayland session, under a Weston of the test's own (its headless back
// end, with XWayland): the platform the window runs on and what its start says, with XWayland
// and without it, and the preview playing inside its panel through XWayland.
#include "cli/CliRunner.h"
#include "support/TestSupport.h"

#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>

namespace cw::test {
namespace {

constexpr const char* kSocket = "clipwright-test";

// Where the shell finds tool; empty when it is not installed.
std::string ToolPath(const std::string& tool) {
    std::string path = CommandOutput("command -v " + tool);
    while (!path.empty() && path.back() == '\n')
        path.pop_back();
    return path;
}

// Weston with its headless back end and XWayland, listening on a socket in a runtime folder of
// its own. It is ended with the object, however the test ends, and its X server with it.
class TWeston {
public:
    TWeston() {
        if (ToolPath("weston").empty() || ToolPath("Xwayland").empty()) {
            Missing_ = "Weston or Xwayland is not installed (Debian: weston, xwayland)";
            return;
        }
        // The compositor wants the folder for its user alone.
        std::filesystem::permissions(Runtime_.Path(), std::filesystem::perms::owner_all);
        rCliRun run(
            {"--backend=headless-backend.so", "--xwayland", std::string("--socket=") + kSocket}, {},
            {{"XDG_RUNTIME_DIR", Runtime()}});
        run.Program = ToolPath("weston");
        Process_ = std::make_unique<TCliProcess>(run);
        // The X display is named once XWayland listens there (its server starts with the first
        // X client).
        const std::regex listening("xserver listening on display (:[0-9]+)\n");
        const bool up = PollFor(
            [&] {
                const std::string log = Process_->ErrSoFar();
                std::smatch found;
                if (!std::filesystem::exists(Runtime_.File(kSocket)) ||
                    !std::regex_search(log, found, listening))
                    return false;
                Display_ = found[1];
                return true;
            },
            10);
        if (!up)
            Missing_ = "Weston with XWayland did not start within 10 s:\n" + Process_->ErrSoFar();
    }

    ~TWeston() {
        if (!Process_)
            return;
        // On SIGTERM Weston ends its X server and clients; a hang is killed.
        kill(Process_->Pid(), SIGTERM);
        Process_->Wait(10);
    }

    // Why there is no compositor to test with; empty when it is up.
    const std::string& Missing() const { return Missing_; }
    std::string Runtime() const { return Runtime_.Path().string(); }
    // XWayland's display (":N").
    const std::string& X11Display() const { return Display_; }

private:
    TTempFolder Runtime_;
    std::unique_ptr<TCliProcess> Process_;
    std::string Display_, Missing_;
};

// A program started in the session as the desktop starts it, with x11Display as DISPLAY (none
// when empty): the test's own choices of platform and video driver (offscreen) left out, its
// settings and list in home.
rCliRun SessionRun(const TWeston& weston, const std::string& x11Display, const TTempFolder& home,
                   const std::string& program, std::vector<std::string> args) {
    rCliRun run(std::move(args), {},
                {{"XDG_RUNTIME_DIR", weston.Runtime()},
                 {"WAYLAND_DISPLAY", kSocket},
                 {"XDG_SESSION_TYPE", "wayland"},
                 {"XDG_STATE_HOME", home.File("state")},
                 {"XDG_CONFIG_HOME", home.File("config")},
                 {"SDL_AUDIODRIVER", "dummy"},
                 {"ASAN_OPTIONS", WindowProgramAsanOptions()}});
    run.Unset = {"QT_QPA_PLATFORM", "SDL_VIDEODRIVER"};
    if (x11Display.empty())
        run.Unset.push_back("DISPLAY");
    else
        run.Env.emplace_back("DISPLAY", x11Display);
    run.Program = BinFolder() + program;
    return run;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// clipwright itself: its first line tells what was chosen, and Qt loaded the plugin of the
// platform it runs on (on X11 through XWayland when there is one; Wayland's own otherwise).
TEST(WaylandSession, TheWindowRunsOnXWaylandWhenThereIsOneAndItsStartSaysSo) {
    TWeston weston;
    if (!weston.Missing().empty())
        GTEST_SKIP() << weston.Missing();
    const std::string platforms =
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms/";
    // Without it Qt has no Wayland platform to choose, on a desktop as here.
    if (!std::filesystem::exists(platforms + "libqwayland-generic.so"))
        GTEST_SKIP() << "Qt's Wayland platform is not installed (Debian: qt6-wayland)";
    struct rCase {
        const char* Name;
        std::string Display;
        const char* Notice;
        const char* Plugin;    // the platform Qt runs on
        const char* NotLoaded; // the other one
    } cases[] = {
        {"XWayland", weston.X11Display(), "running on X11 through XWayland", "libqxcb.so",
         "libqwayland"},
        {"no XWayland", "", "cannot play inside their panels; install XWayland",
         "libqwayland-generic.so", "libqxcb.so"},
    };
    for (const rCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder home;
        TCliProcess window(SessionRun(weston, c.Display, home, "clipwright", {}));
        // The libraries of the shown window come after Qt's platform: by then Qt has left
        // the plugins it only looked into.
        const std::string maps = "/proc/" + std::to_string(window.Pid()) + "/maps";
        ASSERT_TRUE(PollFor([&] { return Contains(ReadFile(maps), BinFolder() + "Dll/"); }))
            << window.ErrSoFar();
        const std::string loaded = ReadFile(maps);
        EXPECT_TRUE(Contains(loaded, platforms + c.Plugin)) << window.ErrSoFar();
        EXPECT_FALSE(Contains(loaded, platforms + c.NotLoaded));
        const std::string log = window.ErrSoFar();
        EXPECT_TRUE(log.starts_with("clipwright: ")) << log;
        EXPECT_TRUE(Contains(log.substr(0, log.find('\n')), c.Notice)) << log;
        kill(window.Pid(), SIGTERM);
        const rCliResult result = window.Wait(60);
        EXPECT_FALSE(result.Crashed()) << result.Err;
    }
}

// The preview through XWayland: SDL adopts the panel's window (Weston's Wayland socket beside
// it notwithstanding), and the clip's red shows in the middle of that window.
TEST(WaylandSession, ThroughXWaylandThePreviewPlaysInsideItsPanel) {
    TWeston weston;
    if (!weston.Missing().empty())
        GTEST_SKIP() << weston.Missing();
    TTempFolder home;
    const std::string clip = home.File("red.mkv");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=c=red:s=160x120:r=25:d=20 -pix_fmt yuv420p " +
                          ShellQuote(clip)));
    TCliProcess probe(
        SessionRun(weston, weston.X11Display(), home, "panel_playback_probe", {clip}));
    const rCliResult result = probe.Wait(60);
    ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_TRUE(Contains(result.Out, "platform=xcb\nplaying=1\npanel-window=1\n")) << result.Out;
    const std::regex centre("panel-centre=([0-9]+),([0-9]+),([0-9]+)\n");
    std::smatch rgb;
    ASSERT_TRUE(std::regex_search(result.Out, rgb, centre)) << result.Out;
    EXPECT_GT(std::stoi(rgb[1]), 200) << result.Out;
    EXPECT_LT(std::stoi(rgb[2]), 60) << result.Out;
    EXPECT_LT(std::stoi(rgb[3]), 60) << result.Out;
}

} // namespace
} // namespace cw::test

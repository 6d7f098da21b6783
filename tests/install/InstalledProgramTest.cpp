// The program as `cmake --install` lays it out, run after the installed tree was moved (it
// must be relocatable): every file where desktops and man look for it, clipwright-cli
// converting through the installed Dll/ folder, the window starting offscreen and closing
// on SIGTERM as on its close button, and the Debian package holding the same tree.
#include "cli/CliRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavdevice/version.h>
#include <libavfilter/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

namespace cw::test {

namespace {

namespace fs = std::filesystem;

const std::string kAppId = CLIPWRIGHT_APP_ID;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One install per test program into a scratch prefix, then moved, so that nothing may lead
// back to where it was installed.
class InstalledTree : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Scratch_ = std::make_unique<TTempFolder>();
        const fs::path staged = Scratch_->Path() / "staged";
        const std::string command = ShellQuote(CLIPWRIGHT_CMAKE) + " --install " +
                                    ShellQuote(CLIPWRIGHT_BUILD_DIR) + " --prefix " +
                                    ShellQuote(staged.string()) + " >/dev/null";
        if (std::system(command.c_str()) == 0)
            fs::rename(staged, Prefix());
    }
    static void TearDownTestSuite() { Scratch_.reset(); }

    void SetUp() override { ASSERT_TRUE(fs::is_directory(Prefix())) << "cmake --install failed"; }

    static fs::path Prefix() { return Scratch_->Path() / "moved"; }
    static std::string Installed(const std::string& path) { return (Prefix() / path).string(); }
    static std::string Scratch(const std::string& name) { return Scratch_->File(name); }

private:
    static inline std::unique_ptr<TTempFolder> Scratch_;
};

// Every entry under root as "path" or, for a link, "path -> target".
std::set<std::string> TreeOf(const fs::path& root) {
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        std::string line = fs::relative(entry.path(), root).string();
        if (entry.is_symlink())
            line += " -> " + fs::read_symlink(entry.path()).string();
        entries.insert(line);
    }
    return entries;
}

struct rPlace {
    std::string Path;
    std::string LinkTarget; // empty: a plain file
};

} // namespace

TEST_F(InstalledTree, PutsEveryFileWhereItIsLookedFor) {
    const rPlace places[] = {
        {"bin/clipwright", "../lib/clipwright/clipwright"},
        {"bin/clipwright-cli", "../lib/clipwright/clipwright-cli"},
        {"lib/clipwright/Dll/libmyutil.so", ""},
        {"lib/clipwright/Data/click_22.wav", ""},
        {"share/applications/" + kAppId + ".desktop", ""},
        {"share/metainfo/" + kAppId + ".metainfo.xml", ""},
        {"share/icons/hicolor/scalable/apps/" + kAppId + ".svg", ""},
        {"share/man/man1/clipwright.1.gz", ""},
        {"share/man/man1/clipwright-cli.1.gz", ""},
        {"share/doc/clipwright/copyright", ""},
        {"share/bash-completion/completions/clipwright-cli", ""},
        {"share/doc/clipwright/changelog.gz", ""},
    };
    for (const rPlace& place : places) {
        const fs::path path = Prefix() / place.Path;
        EXPECT_TRUE(fs::is_regular_file(path)) << place.Path; // through a link, its target
        if (place.LinkTarget.empty())
            EXPECT_FALSE(fs::is_symlink(path)) << place.Path;
        else if (fs::is_symlink(path))
            EXPECT_EQ(fs::read_symlink(path), place.LinkTarget) << place.Path;
        else
            ADD_FAILURE() << place.Path << " is not a link";
    }
}

// --help and --version answer without a display (and take no such option for a file).
TEST_F(InstalledTree, WindowProgramAnswersHelpAndVersionWithoutADisplay) {
    const std::pair<const char*, const char*> cases[] = {
        {"--help", "Usage: clipwright [FILE...]"},
        {"-h", "Usage: clipwright [FILE...]"},
        {"--version", "clipwright " CLIPWRIGHT_VERSION "\n"},
    };
    for (const auto& [option, answer] : cases) {
        const std::string output = CommandOutput(
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
            ShellQuote(Installed("bin/clipwright")) + " " + option + " 2>&1; echo status=$?");
        EXPECT_TRUE(output.starts_with(answer)) << option << ": " << output;
        EXPECT_TRUE(output.ends_with("status=0\n")) << option << ": " << output;
    }
}

// libmyutil is nowhere but in the program's Dll/ folder, so a conversion shows that the
// program found it from the link in bin/.
TEST_F(InstalledTree, CliConvertsThroughItsOwnDllFolder) {
    const std::string input = Scratch("tone.wav");
    ASSERT_TRUE(MakeToneFile(input, 1.0));
    rCliRun run({"-q", "-f", "3", "-o", Scratch("out"), input});
    run.Program = Installed("bin/clipwright-cli");
    const rCliResult result = RunCli(run);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_FALSE(result.Crashed()) << result.Err;
    EXPECT_TRUE(Contains(RunFfprobe(Scratch("out/tone.mp3"), "stream=codec_name"), "mp3"));
}

// The window loads its libraries from the installed Dll/ folder once shown; SIGTERM then
// ends it with the settings saved, as its close button does, and the status 128 + SIGTERM.
TEST_F(InstalledTree, WindowStartsOffscreenAndClosesOnSigterm) {
    rCliRun run({}, {},
                {{"QT_QPA_PLATFORM", "offscreen"},
                 {"XDG_CONFIG_HOME", Scratch("config")},
                 {"XDG_STATE_HOME", Scratch("state")},
                 {"ASAN_OPTIONS", WindowProgramAsanOptions()}});
    run.Program = Installed("bin/clipwright");
    TCliProcess window(run);

    const std::string maps = "/proc/" + std::to_string(window.Pid()) + "/maps";
    const std::string myutil = Installed("lib/clipwright/Dll/libmyutil.so");
    EXPECT_TRUE(PollFor([&] { return Contains(ReadFile(maps), myutil); })) << window.ErrSoFar();

    kill(window.Pid(), SIGTERM);
    const rCliResult result = window.Wait(60);
    EXPECT_EQ(result.Signal, 0) << result.Err;
    EXPECT_EQ(result.ExitCode, 128 + SIGTERM) << result.Err;
    EXPECT_FALSE(result.Crashed()) << result.Err;
    EXPECT_TRUE(fs::is_regular_file(Scratch("config/Tessaly/Clipwright.conf")));
}

// The package installs under /usr what the install puts under its prefix, and names the
// Debian 12 packages of the library majors the loader asks for, and Qt's window plugins.
TEST_F(InstalledTree, DebianPackageHoldsTheInstalledTree) {
    const std::string packages = Scratch("packages");
    const std::string command =
        ShellQuote(CLIPWRIGHT_CPACK) + " -G DEB --config " +
        ShellQuote(std::string(CLIPWRIGHT_BUILD_DIR) + "/CPackConfig.cmake") + " -B " +
        ShellQuote(packages) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string deb;
    for (const fs::directory_entry& entry : fs::directory_iterator(packages))
        if (entry.path().extension() == ".deb")
            deb = entry.path().string();
    ASSERT_TRUE(deb.starts_with(packages + "/clipwright_")) << deb;

    const std::string unpacked = Scratch("unpacked");
    ASSERT_EQ(std::system(("dpkg-deb -x " + ShellQuote(deb) + " " + ShellQuote(unpacked)).c_str()),
              0);
    EXPECT_EQ(TreeOf(fs::path(unpacked) / "usr"), TreeOf(Prefix()));

    const std::string depends = CommandOutput("dpkg-deb -f " + ShellQuote(deb) + " Depends");
    const std::string needed[] = {
        "libavcodec" + std::to_string(LIBAVCODEC_VERSION_MAJOR),
        "libavdevice" + std::to_string(LIBAVDEVICE_VERSION_MAJOR),
        "libavfilter" + std::to_string(LIBAVFILTER_VERSION_MAJOR),
        "libavformat" + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
        "libavutil" + std::to_string(LIBAVUTIL_VERSION_MAJOR),
        "libswresample" + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
        "libswscale" + std::to_string(LIBSWSCALE_VERSION_MAJOR),
        "libsdl2-2.0-0",
        "libqt6widgets6",
        "qt6-qpa-plugins",
    };
    for (const std::string& package : needed)
        EXPECT_TRUE(Contains(depends, package + ",") || Contains(depends, package + " ") ||
                    Contains(depends, package + "\n"))
            << package << " missing from: " << depends;

    // Debian's own checks of a package, where they are installed: no error, no warning.
    if (std::system("command -v lintian >/dev/null") != 0)
        GTEST_SKIP() << "lintian is not installed";
    const std::string report =
        CommandOutput("lintian --fail-on error,warning " + ShellQuote(deb) + " 2>&1; echo $?");
    EXPECT_TRUE(report.ends_with("\n0\n") || report == "0\n") << report;
}

} // namespace cw::test

// clipwright-cli --play without a display: a clip plays to its end, a file that cannot be
// played says why, and the option takes exactly one file.
#include "cli/CliRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cw::test {
namespace {

TEST(CliPlay, PlaysToTheEndOrSaysWhyNot) {
    TTempFolder folder;
    const std::string clip = folder.File("clip.mkv"), text = folder.File("notes.mp4");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=96x64:rate=25:duration=1 -f lavfi -i "
                          "sine=duration=1 -c:v mpeg4 -c:a mp2 " +
                          ShellQuote(clip)));
    std::ofstream(text) << "not a film\n";
    const rCliRun::TEnv headless = {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
    struct rCase {
        const char* Name;
        std::vector<std::string> Args;
        int ExitCode;
        std::string ErrStart;
    } const cases[] = {
        {"a clip", {"--play", clip}, 0, ""},
        {"a text file", {"--play", text}, 1, "clipwright-cli: " + text + ": "},
        {"two files", {"--play", clip, clip}, 2, "clipwright-cli: --play takes exactly one file"},
    };
    for (const rCase& c : cases) {
        const rCliResult result = RunCli(rCliRun(c.Args, folder.Path().string(), headless));
        EXPECT_FALSE(result.Crashed()) << c.Name << ": " << result.Err;
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Name << ": " << result.Err;
        EXPECT_EQ(result.Err.rfind(c.ErrStart, 0), 0u) << c.Name << ": " << result.Err;
    }
}

} // namespace
} // namespace cw::test

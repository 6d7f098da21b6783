// clipwright-cli end to end: conversions judged by ffprobe, trim and tags, failures, Ctrl-C,
// usage errors, naming and the output folder rules.
#include "cli/CliRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace cw::test {

namespace {

namespace fs = std::filesystem;

// A 1 s 160x120 clip with a stereo tone, made once per test program.
const std::string& Clip() {
    // A function-local static, built on the first call and kept until the program exits, so the
    // clip inside it stays on disk for every test that asks for it.
    static TTempFolder folder;
    // The lambda runs only once; if ffmpeg fails, the EXPECT_TRUE is charged to whichever test
    // first called Clip(), and the path is returned anyway, so later tests fail on their own
    // checks.
    static const std::string path = [] {
        const std::string file = folder.File("clip.mkv");
        EXPECT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                              "sine=sample_rate=44100:duration=1 -ac 2 -c:v mpeg4 -c:a mp2 " +
                              ShellQuote(file)));
        return file;
    }();
    return path;
}

// A plain substring test. The ffprobe lines checked through it can therefore match anywhere in the
// probe text, not only as whole lines.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Expected holds newline-separated key=value lines. Each one is looked for on its own, in no
// particular order and across all streams.
struct rFormatCase {
    std::vector<std::string> Args;
    std::string Extension;
    std::string Expected; // ffprobe lines the output must hold
};

// gtest prints a case by its arguments, each followed by a space. This includes the format and
// preset values, so a failure shows which combination it was.
void PrintTo(const rFormatCase& c, std::ostream* os) {
    for (const std::string& arg : c.Args)
        *os << arg << ' ';
}

class CliFormats : public ::testing::TestWithParam<rFormatCase> {};

} // namespace

// Each format with its default preset, and a few others, gives what the preset promises.
TEST_P(CliFormats, OutputMatchesPreset) {
    const rFormatCase& c = GetParam();
    TTempFolder out;
    std::vector<std::string> args = c.Args;
    // Shared arguments go after the case's own. The output name comes from the input's stem plus
    // the format's extension, so clip.mkv becomes out/clip<Extension>.
    args.insert(args.end(), {"-q", "-o", out.Path().string(), Clip()});
    const rCliResult result = RunCli({args});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, ""); // quiet: no progress
    const std::string output = out.File("clip" + c.Extension);
    const std::string probe =
        RunFfprobe(output, "stream=codec_name,width,height,r_frame_rate,sample_rate,channels");
    // Each expected line is checked separately, so one missing key reports alone rather than
    // hiding the others.
    std::istringstream expected(c.Expected);
    for (std::string line; std::getline(expected, line);)
        EXPECT_TRUE(Contains(probe, line)) << line << " not in:\n" << probe;
}

// No name generator is given, so gtest numbers these cases by their position in the list.
INSTANTIATE_TEST_SUITE_P(
    FormatsAndPresets, CliFormats,
    ::testing::Values(
        // 3GP: H.263; AAC stands in for AMR-NB where the libraries cannot encode it, and
        // the expectation accepts either.
        rFormatCase{{"-f", "0"},
                    ".3gp",
                    "codec_name=h263\nwidth=176\nheight=144\nr_frame_rate=12/1\n"
                    "sample_rate=8000\nchannels=1"},
        rFormatCase{
            {"-f", "3GP Video", "-p", "2"}, ".3gp", "width=128\nheight=96\nr_frame_rate=10/1"},
        rFormatCase{{"--format=1"},
                    ".avi",
                    "codec_name=msmpeg4v2\nwidth=512\nheight=384\nr_frame_rate=25/1\n"
                    "codec_name=mp3\nsample_rate=44100\nchannels=2"},
        rFormatCase{{"-f", "MP4 Video"},
                    ".mp4",
                    "codec_name=mpeg4\nwidth=480\nheight=320\nr_frame_rate=24/1\n"
                    "codec_name=aac\nsample_rate=44100\nchannels=2"},
        rFormatCase{{"-f", "2", "-p", "13"}, ".mp4", "width=128\nheight=96\nr_frame_rate=10/1"},
        rFormatCase{{"-f", "3"}, ".mp3", "codec_name=mp3\nsample_rate=44100\nchannels=2"},
        rFormatCase{{"-f", "3", "--preset=3"}, ".mp3", "sample_rate=22050"}));

TEST(CliConvert, AudioOnlyFormatDropsVideo) {
    TTempFolder out;
    // Format 3 is the MP3 format, as the cases above show. The probe must list exactly one stream,
    // an audio one.
    const rCliResult result = RunCli({{"-q", "-f", "3", "-o", out.Path().string(), Clip()}});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(RunFfprobe(out.File("clip.mp3"), "stream=codec_type"), "codec_type=audio\n");
}

TEST(CliConvert, TrimAndTagsReachTheOutput) {
    TTempFolder folder;
    const std::string input = folder.File("long clip.mkv");
    // The input name holds a space, and the output keeps it ("long clip.mp4").
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=96x64:rate=10:duration=3 -f lavfi -i "
                          "sine=duration=3 -c:v mpeg4 -c:a mp2 " +
                          ShellQuote(input)));
    const std::string out = folder.File("out");
    // The trim values are in milliseconds: starting 1000 ms into a 3 s clip and keeping 1000 ms
    // should leave about 1.0 s. The 0.25 s tolerance allows for cuts landing on frame or packet
    // boundaries. --year is expected back as the date tag.
    const rCliResult result = RunCli({{"-q",        "-f",
                                       "2",         "-p",
                                       "13",        "-o",
                                       out,         "--trim-start",
                                       "1000",      "--trim-length",
                                       "1000",      "--title",
                                       "Tïtle one", "--artist",
                                       "Arty",      "--album",
                                       "Alb",       "--comment",
                                       "Cmt",       "--track",
                                       "7",         "--year",
                                       "2021",      input}});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const std::string output = out + "/long clip.mp4";
    const double duration =
        std::stod(RunFfprobe(output, "format=duration").substr(std::string("duration=").size()));
    EXPECT_NEAR(duration, 1.0, 0.25);
    const std::string tags = RunFfprobe(output, "format_tags");
    for (const char* tag :
         {"title=Tïtle one", "artist=Arty", "album=Alb", "comment=Cmt", "track=7", "date=2021"})
        EXPECT_TRUE(Contains(tags, tag)) << tag << " not in:\n" << tags;
}

// A rejected option fails that file with the transcoder's own text; nothing is left.
TEST(CliConvert, BadOptionFailsTheFileWithItsMessage) {
    TTempFolder out;
    // There is no -q here, so progress may also be printed; only the presence of the failure line
    // is checked. The odd width 351 is what the transcoder rejects.
    const rCliResult result =
        RunCli({{"-f", "2", "--option", "s=351x288", "-o", out.Path().string(), Clip()}});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(Contains(result.Err, Clip() + ": Frame size must be a multiple of 2"))
        << result.Err;
    EXPECT_TRUE(ListFolder(out.Path().string()).empty());
}

TEST(CliConvert, OneFailureDoesNotStopTheOthers) {
    TTempFolder out;
    const std::string missing = out.File("missing.mkv");
    const std::string outDir = out.File("o");
    // The missing input comes first. The clip after it must still convert, yet the exit status
    // stays 1 because one file failed. The output folder "o" does not exist beforehand and is
    // created by the run.
    const rCliResult result = RunCli({{"-q", "-f", "3", "-o", outDir, missing, Clip()}});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(Contains(result.Err, missing + ": ")) << result.Err;
    EXPECT_EQ(ListFolder(outDir), std::vector<std::string>{"clip.mp3"});
}

// Two inputs of the same name converted at once, and a file already in the way: each
// output gets a name of its own and the existing file keeps its bytes.
TEST(CliConvert, NamesNeverClobberExistingFiles) {
    TTempFolder folder;
    fs::create_directories(folder.Path() / "a");
    fs::create_directories(folder.Path() / "b");
    fs::copy_file(Clip(), folder.Path() / "a" / "x.mkv");
    fs::copy_file(Clip(), folder.Path() / "b" / "x.mkv");
    const std::string out = folder.File("out");
    fs::create_directories(out);
    // A file already under the name both outputs would want. It must keep its bytes.
    std::ofstream(out + "/x.mp3") << "keep me";
    // With two jobs, both inputs map to x.mp3 at the same time. Each gets a numbered name; which
    // input gets _1 and which gets _2 is not checked.
    const rCliResult result = RunCli({{"-q", "--jobs", "2", "-f", "3", "-o", out,
                                       folder.File("a/x.mkv"), folder.File("b/x.mkv")}});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(ReadFile(out + "/x.mp3"), "keep me");
    EXPECT_TRUE(fs::file_size(out + "/x_1.mp3") > 0);
    EXPECT_TRUE(fs::file_size(out + "/x_2.mp3") > 0);
}

// An input inside the output folder whose output would take its name is never written.
TEST(CliConvert, InputInOutputFolderIsNotWritten) {
    TTempFolder folder;
    const std::string input = folder.File("clip.mp3");
    ASSERT_TRUE(MakeToneFile(folder.File("tone.wav"), 1));
    // The input is made as an MP3 in the very folder used as output. With the OriginalName
    // pattern, its output would be clip.mp3 too, so the run must choose clip_1.mp3 instead.
    ASSERT_TRUE(RunFfmpeg("-i " + ShellQuote(folder.File("tone.wav")) + " " + ShellQuote(input)));
    const uint64_t before = HashFile(input);
    const rCliResult result = RunCli(
        {{"-q", "-f", "3", "--pattern", "OriginalName", "-o", folder.Path().string(), input}});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(HashFile(input), before);
    EXPECT_TRUE(fs::exists(folder.File("clip_1.mp3")));
}

TEST(CliConvert, ProgressLinesOnAPipe) {
    TTempFolder out;
    // Without -q, progress goes to stderr, which RunCli captures through a pipe. Lines must
    // therefore end with newlines rather than be redrawn with carriage returns, and the last line
    // names the output after " -> ".
    const rCliResult result = RunCli({{"-f", "2", "-p", "13", "-o", out.Path().string(), Clip()}});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_TRUE(Contains(result.Err, "%  00:00:0")) << result.Err;
    EXPECT_TRUE(Contains(result.Err, "ETA ")) << result.Err;
    EXPECT_FALSE(Contains(result.Err, "\r")) << "a pipe gets plain lines";
    EXPECT_TRUE(Contains(result.Err, " -> " + out.File("clip.mp4"))) << result.Err;
}

// Without -o the window's configured folder is used; without one, the default folder.
TEST(CliConvert, OutputFolderFromSettingsElseDefault) {
    TTempFolder home;
    // The folder name holds a comma and double quotes, so the settings parser must honour the
    // quoted, backslash-escaped value.
    const std::string configured = home.File("conf out, \"x\"");
    fs::create_directories(home.Path() / "cfg" / "Tessaly");
    // The file on disk reads OutPath="<home>/conf out, \"x\"/", with a trailing slash.
    std::ofstream(home.File("cfg/Tessaly/Clipwright.conf"))
        << "[Configuration]\nOpenFolder=1\nOutPath=\"" << home.Path().string()
        << "/conf out, \\\"x\\\"/\"\n";
    // The second argument is the working folder (empty: unchanged), the third the environment.
    // XDG_CONFIG_HOME points the program at the settings file written above.
    rCliResult result =
        RunCli({{"-q", "-f", "3", Clip()},
                "",
                {{"HOME", home.Path().string()}, {"XDG_CONFIG_HOME", home.File("cfg")}}});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_TRUE(fs::exists(configured + "/clip.mp3"));

    // Here XDG_CONFIG_HOME names a folder that was never created, so no settings are found and the
    // default $HOME/Desktop/Clipwright is expected.
    result = RunCli({{"-q", "-f", "3", Clip()},
                     "",
                     {{"HOME", home.Path().string()}, {"XDG_CONFIG_HOME", home.File("none")}}});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_TRUE(fs::exists(home.File("Desktop/Clipwright/clip.mp3")));
}

// Ctrl-C stops the running conversion and removes every unfinished output. The input is read
// at its own pace ("re"), so its conversion is sure to be under way when the signal comes.
TEST(CliConvert, InterruptStopsAndRemovesPartialOutputs) {
    TTempFolder folder;
    const std::string input = folder.File("long.mkv");
    // 20 s read at real-time pace keeps the first conversion running long enough. The second
    // input, Clip(), should never start.
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=20 -f lavfi -i "
                          "sine=duration=20 -c:v mpeg4 -q:v 10 -c:a mp2 " +
                          ShellQuote(input)));
    const uint64_t before = HashFile(input);
    const std::string out = folder.File("out");
    TCliProcess cli({{"-f", "1", "--input-option", "re=1", "-o", out, input, Clip()}});
    // The first progress line shows the conversion under way.
    for (int i = 0; i < 3000 && !Contains(cli.ErrSoFar(), "%"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Contains(cli.ErrSoFar(), "long.mkv")) << cli.ErrSoFar();
    // SIGINT is signal 2, so the expected status 130 is 128 + 2. The output folder must hold
    // nothing from either input.
    kill(cli.Pid(), SIGINT);
    const rCliResult result = cli.Wait();
    EXPECT_EQ(result.ExitCode, 130) << result.Err;
    EXPECT_FALSE(result.Crashed()) << result.Err;
    EXPECT_TRUE(ListFolder(out).empty());
    EXPECT_EQ(HashFile(input), before);
}

// An input whose data ends before the length it declares converts, in every format, into an
// output that says so: a warning line and exit status 3.
TEST(CliConvert, AnInputCutShortConvertsWithAWarning) {
    TTempFolder folder;
    const std::string whole = folder.File("whole.mkv"), cut = folder.File("cut.mkv");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -f lavfi -i "
                          "sine=duration=4 -c:v mpeg4 -c:a mp2 " +
                          ShellQuote(whole)));
    // MakeCutShortCopy is expected to leave data for only about 2 of the 4 declared seconds, as
    // the warning text checked below states.
    ASSERT_TRUE(MakeCutShortCopy(whole, cut));
    for (const char* format : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(format);
        // A folder of its own per format, so each iteration's single output is counted alone.
        const std::string out = folder.File(std::string("out") + format);
        const rCliResult result = RunCli({{"-q", "-f", format, "-o", out, cut}});
        EXPECT_EQ(result.ExitCode, 3) << result.Err;
        EXPECT_TRUE(Contains(result.Err, cut + ": warning: The output lasts 2.")) << result.Err;
        EXPECT_TRUE(Contains(result.Err, " s of the 4.0 s expected")) << result.Err;
        EXPECT_EQ(ListFolder(out).size(), 1u);
    }
}

// The converter drops names it does not know; the command line says so and converts.
TEST(CliConvert, AMisspeltOptionIsNamedAndIgnored) {
    TTempFolder out;
    const rCliResult result =
        RunCli({{"-q", "-f", "3", "--option", "vcodek=mpeg4", "--input-option", "probesize=100000",
                 "-o", out.Path().string(), Clip()}});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err,
              "clipwright-cli: warning: option 'vcodek' is not known; it was ignored\n");
    EXPECT_EQ(ListFolder(out.Path().string()), std::vector<std::string>{"clip.mp3"});
}

// A run killed outright leaves its output only in a hidden temporary file, never under the
// final name. The next run into that folder removes it, but neither a temporary file that a
// live run holds locked nor anything else.
TEST(CliConvert, AKilledRunLeavesNoFinalNameAndTheNextRunSweepsItUp) {
    TTempFolder folder;
    const std::string input = folder.File("long.mkv");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=duration=20 -c:a mp2 " + ShellQuote(input)));
    const std::string out = folder.File("out");
    TCliProcess killed({{"-f", "3", "--input-option", "re=1", "-o", out, input}});
    // Waits, as in the Ctrl-C test, until progress shows that the output has been opened.
    for (int i = 0; i < 3000 && !Contains(killed.ErrSoFar(), "%"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // SIGKILL cannot be caught, so the program gets no chance to clean up. Only its hidden
    // temporary file, named ".clipwright-" + output name + "-", may remain.
    kill(killed.Pid(), SIGKILL);
    killed.Wait();
    const std::vector<std::string> left = ListFolder(out);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".clipwright-long.mp3-")) << left[0];

    // Mimics the temporary file of another run still in progress. It is held by an exclusive flock
    // until after the next run ends, so that run must leave it alone.
    const std::string live = out + "/.clipwright-other.mp3-abcdef.part";
    const int held = open(live.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // One file has the prefix but not the shape of a temporary file, the other the .part suffix
    // without the prefix. Neither may be removed.
    for (const char* other : {".clipwright-notes.txt", "keep.part"})
        std::ofstream(out + "/" + other) << "not ours to remove";
    const rCliResult next = RunCli({{"-q", "-f", "3", "-o", out, Clip()}});
    close(held);
    EXPECT_EQ(next.ExitCode, 0) << next.Err;
    std::vector<std::string> now = ListFolder(out);
    // Sorted so the comparison does not depend on the listing order. The killed run's leftover is
    // absent from the expected list, which proves the sweep removed it.
    std::sort(now.begin(), now.end());
    EXPECT_EQ(
        now, (std::vector<std::string>{".clipwright-notes.txt", ".clipwright-other.mp3-abcdef.part",
                                       "clip.mp3", "keep.part"}));
}

namespace {

struct rUsageCase {
    std::vector<std::string> Args;
    std::string Message;
};

void PrintTo(const rUsageCase& c, std::ostream* os) {
    *os << c.Message;
}

class CliUsage : public ::testing::TestWithParam<rUsageCase> {};

} // namespace

// Each usage error must exit with 2, name its problem and point to --help.
TEST_P(CliUsage, ExitsWithTwo) {
    const rCliResult result = RunCli({GetParam().Args});
    EXPECT_EQ(result.ExitCode, 2) << result.Err;
    EXPECT_TRUE(Contains(result.Err, GetParam().Message)) << result.Err;
    EXPECT_TRUE(Contains(result.Err, "--help")) << result.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsage,
    ::testing::Values(rUsageCase{{}, "no input files"},
                      rUsageCase{{"-f", "4", "x.mkv"}, "unknown format"},
                      rUsageCase{{"-f", "mp4 video", "x.mkv"}, "unknown format"},
                      rUsageCase{{"-f"}, "-f needs a value"},
                      rUsageCase{{"-p", "3", "x.mkv"}, "presets 0..2"},
                      rUsageCase{{"-f", "2", "-p", "14", "x.mkv"}, "presets 0..13"},
                      rUsageCase{{"-p", "-1", "x.mkv"}, "invalid value for -p"},
                      rUsageCase{{"--jobs", "0", "x.mkv"}, "invalid value for --jobs"},
                      rUsageCase{{"--trim-start", "5s", "x.mkv"}, "invalid value"},
                      rUsageCase{{"--year", "99999999999", "x.mkv"}, "invalid value"},
                      rUsageCase{{"--option", "novalue", "x.mkv"}, "NAME=VALUE"},
                      rUsageCase{{"--option", "=1", "x.mkv"}, "NAME=VALUE"},
                      rUsageCase{{"--pattern", "../OriginalName", "x.mkv"}, "must not contain"},
                      rUsageCase{{"--quiet=yes", "x.mkv"}, "takes no value"},
                      rUsageCase{{"--bogus", "x.mkv"}, "unknown option '--bogus'"}));

TEST(CliInfo, HelpVersionPresetsAndProbe) {
    rCliResult result = RunCli({{"--help"}});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(Contains(result.Out, "Usage: clipwright-cli"));
    result = RunCli({{"--version"}});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_TRUE(Contains(result.Out, "clipwright-cli "));
    result = RunCli({{"--list-presets"}});
    EXPECT_EQ(result.ExitCode, 0);
    // The starred line shows the same 480x320, 24 fps settings that the MP4 Video case without -p
    // expects.
    EXPECT_TRUE(Contains(result.Out, "2  MP4 Video"));
    EXPECT_TRUE(Contains(
        result.Out,
        "2* iPod Touch Standard Quality  (H264, 24fps, 480x320, 1.3MBit;  AAC - 128KBit)"));

    TTempFolder folder;
    const std::string text = folder.File("notes.avi");
    std::ofstream(text) << "not a video";
    // One readable and one unreadable input give exit status 1. The summary of the good one goes
    // to stdout, the error for the text file to stderr.
    result = RunCli({{"--probe", Clip(), text}});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(Contains(result.Out, "Streams: 2 (video 1, audio 1, subtitle 0)")) << result.Out;
    EXPECT_TRUE(Contains(result.Out, "160x120")) << result.Out;
    EXPECT_TRUE(Contains(result.Err, text + ": ")) << result.Err;
    // Only notes.avi remains, so probing wrote nothing into the folder.
    EXPECT_TRUE(ListFolder(folder.Path().string()).size() == 1);
}

} // namespace cw::test

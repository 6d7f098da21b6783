// Files made the way other programs make them, through clipwright-cli: trims of a file with
// key frames far apart, judged by the pitch of a tone that changes every second; a portrait
// phone video stored on its side; three programs writing outputs of the same name into one
// folder at once.
#include "cli/CliRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace cw::test {

namespace {

namespace fs = std::filesystem;

constexpr int kFormats = 4; // 3GP, AVI, MP4, MP3

// 20 s with key frames at 0 and 10 s only; second n of its tone sounds at 200 + 100 n Hz.
const std::string& PitchClip() {
    static TTempFolder folder;
    static const std::string path = [] {
        const std::string file = folder.File("pitch.mp4");
        EXPECT_TRUE(
            RunFfmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=20 -f lavfi -i "
                      "'aevalsrc=sin(2*PI*(200+100*floor(t))*t):s=44100:d=20' -c:v libx264 -g 250 "
                      "-keyint_min 250 -sc_threshold 0 -c:a aac -b:a 192k " +
                      ShellQuote(file)));
        return file;
    }();
    return path;
}

// The first audio stream decoded to mono 16-bit samples at rate.
std::vector<int16_t> DecodedSound(const std::string& file, int rate) {
    std::vector<int16_t> samples;
    const std::string command = "ffmpeg -nostdin -v error -i " + ShellQuote(file) +
                                " -map 0:a:0 -ac 1 -ar " + std::to_string(rate) + " -f s16le -";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    int16_t block[4096];
    for (size_t got; pipe && (got = std::fread(block, 2, 4096, pipe.get())) > 0;)
        samples.insert(samples.end(), block, block + got);
    return samples;
}

// The tone's pitch in Hz over count samples from first, by its rising zero crossings.
double Pitch(const std::vector<int16_t>& samples, size_t first, size_t count, int rate) {
    int crossings = 0;
    for (size_t i = first + 1; i < first + count && i < samples.size(); ++i)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * double(rate) / double(count);
}

std::string OnlyFile(const std::string& folder) {
    const std::vector<std::string> names = ListFolder(folder);
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? std::string() : folder + "/" + names.front();
}

double Seconds(const std::string& probeLine) {
    const size_t at = probeLine.find('=');
    return at == std::string::npos ? 0.0 : std::atof(probeLine.c_str() + at + 1);
}

} // namespace

// Seconds 3 to 6 of the clip: the sound starts with second 3's pitch and ends with second 5's,
// it is no longer than the ffmpeg tool's cut of the same range (to plain samples) by more than
// one frame, and the picture lasts the range within a frame.
TEST(CliRealFiles, TrimsCoverTheirRangeInEveryFormat) {
    constexpr int rate = 8000;     // every output format's sound survives the way back to it
    constexpr double frame = 0.11; // the longest frame: 3GP at 12 fps (AAC at 8 kHz is 0.128 s)
    for (int format = 0; format < kFormats; ++format) {
        SCOPED_TRACE("format " + std::to_string(format));
        TTempFolder out;
        const rCliResult result =
            RunCli({{"-q", "-f", std::to_string(format), "--trim-start", "3000", "--trim-length",
                     "3000", "-o", out.Path().string(), PitchClip()}});
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        const std::string output = OnlyFile(out.Path().string());
        const std::vector<int16_t> sound = DecodedSound(output, rate);
        const double seconds = double(sound.size()) / rate;
        EXPECT_NEAR(seconds, 3.0, 0.13);
        EXPECT_NEAR(Pitch(sound, rate / 20, rate / 10, rate), 500, 25) << "starts in second 3";
        EXPECT_NEAR(Pitch(sound, sound.size() - rate / 5, rate / 10, rate), 700, 25)
            << "ends in second 5";

        const std::string tool = out.File("tool.wav");
        ASSERT_TRUE(
            RunFfmpeg("-ss 3 -t 3 -i " + ShellQuote(PitchClip()) + " -vn " + ShellQuote(tool)));
        EXPECT_LE(seconds, double(DecodedSound(tool, rate).size()) / rate + 0.13);

        if (format < 3) {
            const double video = Seconds(RunFfprobe(output, "stream=duration -select_streams v"));
            EXPECT_NEAR(video, 3.0, frame) << "the picture covers the range";
        }
    }
}

TEST(CliRealFiles, AStartAtOrPastTheEndFails) {
    TTempFolder out;
    const rCliResult result = RunCli(
        {{"-q", "-f", "3", "--trim-start", "20000", "-o", out.Path().string(), PitchClip()}});
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    EXPECT_NE(result.Err.find("at or past the end of the input"), std::string::npos) << result.Err;
    EXPECT_TRUE(ListFolder(out.Path().string()).empty());
}

// Left half red, right half blue, stored on its side: shown turned 90 degrees clockwise, the red
// half is on top. Every video format keeps it upright and portrait.
TEST(CliRealFiles, APortraitPhoneVideoStaysUpright) {
    TTempFolder folder;
    const std::string phone = folder.File("phone.mp4");
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i 'color=c=red:s=160x180:d=1[l];color=c=blue:s=160x180:d=1[r];"
                          "[l][r]hstack' -c:v libx264 -pix_fmt yuv420p " +
                          ShellQuote(phone)));
    ASSERT_TRUE(SetDisplayRotation(phone, 90));
    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE("format " + std::to_string(format));
        TTempFolder out;
        const rCliResult result =
            RunCli({{"-q", "-f", std::to_string(format), "-o", out.Path().string(), phone}});
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        const std::string output = OnlyFile(out.Path().string());
        const std::string aspect = RunFfprobe(output, "stream=display_aspect_ratio");
        EXPECT_EQ(aspect, "display_aspect_ratio=9:16\n");
        // The first picture as shown, 1x2 pixels: the top one red, the bottom one blue.
        const std::string rgb = FirstPictureRgb(output, 1, 2);
        ASSERT_EQ(rgb.size(), 6u);
        EXPECT_GT(uint8_t(rgb[0]), 150);
        EXPECT_LT(uint8_t(rgb[2]), 100) << "the top is red";
        EXPECT_LT(uint8_t(rgb[3]), 100);
        EXPECT_GT(uint8_t(rgb[5]), 150) << "the bottom is blue";
    }
}

// Three programs converting files of the same name into one folder at the same time: each
// output gets a name of its own, whole and readable.
TEST(CliRealFiles, ProgramsWritingTheSameNameNeverMixTheirOutputs) {
    TTempFolder folder;
    const std::string out = folder.File("out");
    std::vector<std::unique_ptr<TCliProcess>> programs;
    for (int n = 0; n < 3; ++n) {
        const fs::path input = folder.Path() / std::to_string(n) / "x.wav";
        fs::create_directories(input.parent_path());
        ASSERT_TRUE(MakeToneFile(input.string(), 4));
        programs.push_back(
            std::make_unique<TCliProcess>(rCliRun({"-q", "-f", "3", "-o", out, input.string()})));
    }
    for (auto& program : programs) {
        const rCliResult result = program->Wait();
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
    }
    const std::vector<std::string> names = ListFolder(out);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"x.mp3", "x_1.mp3", "x_2.mp3"}));
    for (const std::string& name : names)
        EXPECT_NEAR(double(DecodedSound(out + "/" + name, 8000).size()) / 8000, 4.0, 0.1) << name;
}

} // namespace cw::test

// Every format and preset a user can pick, converted end to end: the output holds what the
// preset promises, read back by ffprobe.
#include "cli/CliRunner.h"
#include "job/FormatPresets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace cw::test {
namespace {

// 2 s of 320x240 video at 25 fps with a 44.1 kHz stereo tone, made once per test program.
const std::string& Source() {
    static TTempFolder folder;
    static const std::string path = [] {
        const std::string file = folder.File("source.mkv");
        EXPECT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                              "sine=sample_rate=44100:duration=2 -ac 2 -c:v mpeg4 -c:a pcm_s16le " +
                              ShellQuote(file)));
        return file;
    }();
    return path;
}

// One "key=value" line of ffprobe's output for the first stream of a kind ("v" or "a").
std::string StreamValue(const std::string& file, const std::string& kind, const std::string& key) {
    std::istringstream lines(RunFfprobe(file, "stream=" + key + " -select_streams " + kind));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

// The name ffprobe gives what an encoder writes.
std::string CodecName(std::string_view encoder) {
    return encoder == "libmp3lame" ? "mp3" : std::string(encoder);
}

TEST(CliPresets, EveryPresetGivesWhatItPromises) {
    const auto formats = OutputFormats();
    for (size_t f = 0; f < formats.size(); ++f) {
        for (size_t p = 0; p < formats[f].Presets.size(); ++p) {
            const rPreset& preset = formats[f].Presets[p];
            SCOPED_TRACE(std::string(formats[f].Text) + " / " + std::string(preset.Text));
            TTempFolder out;
            const rCliResult result =
                RunCli({{"-q", "-f", std::to_string(f), "-p", std::to_string(p), "-o",
                         out.Path().string(), Source()}});
            ASSERT_EQ(result.ExitCode, 0) << result.Err;
            const std::string output = out.File("source" + FormatExtension(formats[f].Text));
            // Without an AMR-NB encoder the 3GP presets carry AAC, mono at 8 kHz as before.
            const std::string audio =
                preset.AudioCodec.empty() ? "aac" : CodecName(preset.AudioCodec);
            EXPECT_EQ(StreamValue(output, "a", "codec_name"), audio);
            EXPECT_EQ(StreamValue(output, "a", "sample_rate"),
                      std::to_string(preset.AudioSampleRate));
            EXPECT_EQ(StreamValue(output, "a", "channels"), std::to_string(preset.AudioChannels));
            if (preset.VideoDisable) {
                EXPECT_EQ(StreamValue(output, "v", "codec_name"), "");
            } else {
                EXPECT_EQ(StreamValue(output, "v", "codec_name"), CodecName(preset.VideoCodec));
                const std::string size =
                    StreamValue(output, "v", "width") + "x" + StreamValue(output, "v", "height");
                EXPECT_EQ(size, preset.FrameSize);
                EXPECT_EQ(StreamValue(output, "v", "r_frame_rate"),
                          std::string(preset.FrameRate) + "/1");
            }
            // The whole two seconds, give or take one frame of the slowest preset (10 fps)
            // or one audio frame.
            const double duration =
                std::atof(RunFfprobe(output, "format=duration").substr(9).c_str());
            EXPECT_NEAR(duration, 2.0, 0.11);
        }
    }
}

} // namespace
} // namespace cw::test

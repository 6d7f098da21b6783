// The audio path end to end: conversion into each encoder's form, "vol", "async", the last
// partial frame, audio and video ending together, and inputs that used to break converters.
// Outputs are judged by ffprobe and by decoding them with the ffmpeg tool.
#include "engine/TranscoderTestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace cw {
namespace {

class AudioPath : public test::TranscoderTest {
protected:
    // Inputs, made once per program: a 440 Hz tone at the default level (peak about 4096)
    // unless named otherwise. Matroska and transport streams keep the stamps made for them.
    static std::string Fixture(const std::string& kind) {
        static test::TTempFolder folder;
        const std::string tone = "-f lavfi -i sine=f=440:sample_rate=";
        const std::string video = "-f lavfi -i testsrc=size=32x32:rate=5:duration=";
        const std::string pcm = "-c:v mpeg4 -c:a pcm_s16le";
        const std::map<std::string, std::string> recipes = {
            {"stereo44.wav", tone + "44100:duration=2 -ac 2"},
            {"mono8k.wav", tone + "8000:duration=1"},
            {"odd16k.wav", tone + "16000:duration=1.03925"}, // 16628 samples
            {"loud.wav", "-f lavfi -i 'aevalsrc=0.9*sin(2*PI*440*t):s=44100:d=1'"},
            {"noise.wav", "-f lavfi -i anoisesrc=r=44100:a=0.3:d=3 -ac 2"},
            // 5.1 in Matroska, which keeps the channel count but not the channels' names.
            {"six.mka", tone + "48000:duration=1 -af aformat=channel_layouts=5.1 -c:a pcm_s16le"},
            // 2 s of samples stamped 0.5 s ahead, or at half speed, after the first second.
            {"gap.mka", tone + "44100:duration=2 -c:a pcm_s16le "
                               "-af \"asetpts='if(gte(T,1),PTS+0.5/TB,PTS)'\""},
            {"slow.mka", tone + "44100:duration=2 -c:a pcm_s16le "
                                "-af \"asetpts='if(gte(T,1),(PTS+1/TB)/2,PTS)'\""},
            // 1 s of samples 0.5 s (or 2 s, in 48 kHz stereo) after the video starts the clock.
            {"late.mkv", video + "1.5 " + tone + "44100:duration=1 -af asetpts=PTS+0.5/TB " + pcm},
            {"late48.mkv",
             video + "3 " + tone + "48000:duration=1 -ac 2 -af asetpts=PTS+2/TB " + pcm},
            // 3 s of samples whose clock runs 0.2 % fast.
            {"drift.mka", tone + "44100:duration=3 -af 'asetpts=PTS*1.002' -c:a pcm_s16le"},
            {"av.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 " + tone +
                           "44100:duration=2 -ac 2 -c:v mpeg4 -c:a pcm_s16le"},
            {"silent.mkv", video + "1 -f lavfi -i anullsrc=r=44100,atrim=end_sample=0 " + pcm},
            {"mono.mp2", tone + "44100:duration=1 -c:a mp2"},
            {"stereo.mp2", tone + "22050:duration=1 -ac 2 -c:a mp2"},
            {"first.ts", tone + "44100:duration=2 -c:a mp2"},
            {"second.ts", tone + "44100:duration=1 -c:a mp2"},
        };
        // Glued byte for byte: a stream that changes rate and channels mid-way, and a transport
        // stream whose clock steps back 2 s after 2 s.
        const std::map<std::string, std::vector<std::string>> glued = {
            {"switch.mp2", {"mono.mp2", "stereo.mp2"}}, {"back.ts", {"first.ts", "second.ts"}}};
        const std::string path = folder.File(kind);
        if (std::filesystem::exists(path))
            return path;
        if (glued.count(kind)) {
            std::ofstream out(path, std::ios::binary);
            for (const std::string& part : glued.at(kind))
                out << std::ifstream(Fixture(part), std::ios::binary).rdbuf();
            return path;
        }
        EXPECT_TRUE(test::RunFfmpeg(recipes.at(kind) + " " + test::ShellQuote(path))) << kind;
        return path;
    }

    // Converts input into name with options ("name=value ...", set after the input is open, as
    // the converter component does); the run must finish.
    std::string Convert(const std::string& input, const std::string& name,
                        const std::string& options) {
        Engine.Reset();
        EXPECT_TRUE(Engine.OpenInput(Fixture(input))) << Engine.LastError();
        std::istringstream words(options);
        for (std::string word; words >> word;)
            Engine.SetOption(word.substr(0, word.find('=')), word.substr(word.find('=') + 1));
        const std::string output = Folder.File(name);
        EXPECT_GT(Engine.OpenOutput(output, false), 0) << Engine.LastError();
        test::RunOnWorker(Engine);
        EXPECT_TRUE(Engine.Finished()) << name << ": " << Engine.FailureMessage();
        return output;
    }

    // "codec rate channels" of the first audio stream.
    static std::string AudioForm(const std::string& file) {
        std::string text = test::RunFfprobe(
            file, "stream=codec_name,sample_rate,channels -select_streams a:0 -of csv=p=0");
        std::replace(text.begin(), text.end(), ',', ' ');
        return text.substr(0, text.find('\n'));
    }
    // The first audio stream decoded by the ffmpeg tool, mixed to mono, at its own rate.
    std::vector<int16_t> Decoded(const std::string& file) {
        const std::string raw = Folder.File("decoded.raw");
        EXPECT_TRUE(test::RunFfmpeg("-i " + test::ShellQuote(file) + " -map 0:a:0 -f s16le -ac 1 " +
                                    test::ShellQuote(raw)));
        const std::string bytes = test::FileBytes(raw);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    double DecodedSeconds(const std::string& file) {
        std::istringstream form(AudioForm(file));
        std::string codec;
        double rate = 0;
        form >> codec >> rate;
        return double(Decoded(file).size()) / rate;
    }
    // Where the last packet of the selected streams ends on the output's timeline, in seconds.
    static double EndTime(const std::string& file, const std::string& streams) {
        std::istringstream lines(test::RunFfprobe(
            file, "packet=pts_time,duration_time -of csv=p=0 -select_streams " + streams));
        double last = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.find("N/A") == std::string::npos)
                last = std::max(last, std::atof(line.c_str()) +
                                          std::atof(line.c_str() + line.find(',') + 1));
        return last;
    }
    static int Peak(std::vector<int16_t>::const_iterator from,
                    std::vector<int16_t>::const_iterator to) {
        int peak = 0;
        for (; from != to; ++from)
            peak = std::max(peak, std::abs(int(*from)));
        return peak;
    }
    static int Peak(const std::vector<int16_t>& samples) {
        return Peak(samples.begin(), samples.end());
    }
    size_t LinesContaining(const std::string& text) const {
        return size_t(std::count_if(LogLines.begin(), LogLines.end(), [&](const auto& line) {
            return line.second.find(text) != std::string::npos;
        }));
    }

    test::TTempFolder Folder;
};

// Each encoder gets its own sample format, rate and channels; the decoded output lasts as long
// as the input, give or take what one encoder frame adds.
TEST_F(AudioPath, ConvertsIntoEachEncodersForm) {
    struct TCase {
        std::string Input, Output, Options, Form;
        double Seconds, Slack;
    };
    const std::vector<TCase> cases = {
        // The 3GP preset's sound: 44.1 kHz stereo down to 8 kHz mono AAC.
        {"stereo44.wav", "small.3gp", "acodec=aac ar=8000 ac=1 ab=12200", "aac 8000 1", 2, .13},
        {"stereo44.wav", "small.mp3", "acodec=libmp3lame ar=8000 ac=1", "mp3 8000 1", 2, .08},
        {"stereo44.wav", "gsm.gsm", "acodec=libgsm ar=8000 ac=1", "gsm 8000 1", 2, .02},
        // What the resampler holds back at the end comes out too: every sample is there.
        {"stereo44.wav", "down.wav", "acodec=pcm_s16le ar=8000 ac=1", "pcm_s16le 8000 1", 2, 0},
        {"stereo44.wav", "mono.flac", "acodec=flac ac=1", "flac 44100 1", 2, 0},
        // Six unnamed channels down to stereo, through AC-3 and MP2.
        {"six.mka", "six.ac3", "acodec=ac3 ac=2", "ac3 48000 2", 1, .04},
        {"six.mka", "six.mp2", "acodec=mp2 ac=2", "mp2 48000 2", 1, .03},
        // 8 kHz mono up to 44.1 kHz stereo, and into 8-bit PCM.
        {"mono8k.wav", "up.mp3", "acodec=libmp3lame ar=44100 ac=2", "mp3 44100 2", 1, .03},
        {"mono8k.wav", "u8.wav", "acodec=pcm_u8", "pcm_u8 8000 1", 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Output);
        const std::string output = Convert(c.Input, c.Output, c.Options);
        EXPECT_EQ(AudioForm(output), c.Form);
        EXPECT_NEAR(DecodedSeconds(output), c.Seconds, c.Slack + 1e-9);
    }
}

// At the end an encoder that takes a short last frame gets exactly what is left; one that
// does not gets it padded with silence. No sample is lost either way.
TEST_F(AudioPath, LastPartialFrameIsShortOrPadded) {
    // 88200 samples: FLAC frames of 4608 leave 648; PCM takes every frame whole.
    for (const char* codec : {"flac", "pcm_s16le"})
        EXPECT_EQ(Decoded(Convert("stereo44.wav", codec + std::string(".mkv"),
                                  "acodec=" + std::string(codec)))
                      .size(),
                  88200u)
            << codec;
    // MP2 frames of 1152: 76 whole frames and 648 samples padded into a 77th.
    const std::string padded = Convert("stereo44.wav", "padded.mp2", "acodec=mp2");
    EXPECT_EQ(test::RunFfprobe(padded, "stream=nb_read_packets -count_packets"),
              "nb_read_packets=77\n");
    EXPECT_EQ(Decoded(padded).size(), 77u * 1152u);
}

// "async": gaps in the input's stamps become silence, samples stamped too late are dropped,
// and a small drift is stretched away; without it the samples stay as they are. PCM in WAV
// keeps no stamps, so its length tells how many samples were written.
TEST_F(AudioPath, AsyncKeepsSamplesInStepWithTheClock) {
    struct TCase {
        std::string Input, Async;
        double Seconds, Slack;
        std::string Logged; // a line "v" 3 must have logged,
        size_t Times = 1;   // at least this often
    };
    const std::vector<TCase> cases = {
        {"gap.mka", "0", 2.0, 0.001, ""},
        {"gap.mka", "1", 2.5, 0.01, "adding 22"},
        {"slow.mka", "0", 2.0, 0.001, ""},
        {"slow.mka", "1", 1.5, 0.11, "discarding "}, // about half the second half is late
        {"late.mkv", "1", 1.5, 0.01, "adding 22050 audio samples of silence"},
        // 2 s of 48 kHz stereo is more silence than one frame may bring; the next frames follow.
        {"late48.mkv", "1", 3.0, 0.01, "adding ", 3},
        // About 260 samples of drift in 3 s, stretched in at up to 100 a second.
        {"drift.mka", "100", 3.0 + 200.0 / 44100, 100.0 / 44100, "compensating audio timestamp"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input + " async " + c.Async);
        LogLines.clear();
        const std::string output =
            Convert(c.Input, "async.wav", "vn= acodec=pcm_s16le v=3 async=" + c.Async);
        EXPECT_NEAR(DecodedSeconds(output), c.Seconds, c.Slack);
        if (!c.Logged.empty()) {
            EXPECT_GE(LinesContaining(c.Logged), c.Times);
        }
    }
    // Without "async" the gap stays in the output's stamps instead.
    EXPECT_NEAR(EndTime(Convert("gap.mka", "gap.mkv", "acodec=mp2"), "a"), 2.5, 0.03);
    // The silence is silence, and the tone goes on after it.
    const std::vector<int16_t> samples =
        Decoded(Convert("gap.mka", "gap.wav", "acodec=pcm_s16le async=1"));
    ASSERT_GE(samples.size(), 100000u);
    EXPECT_EQ(Peak(samples.begin() + 46000, samples.begin() + 65000), 0);
    EXPECT_GT(Peak(samples.begin() + 68000, samples.end()), 3000);
}

// "vol" scales 16-bit samples by vol / 256 and clips at their range.
TEST_F(AudioPath, VolumeScalesAndClips) {
    const int plain = Peak(Decoded(Convert("stereo44.wav", "plain.wav", "acodec=pcm_s16le")));
    for (const auto& [volume, ratio] : {std::pair{"128", 0.5}, {"512", 2.0}, {"0", 0.0}}) {
        const std::string output =
            Convert("stereo44.wav", "vol.wav", "acodec=pcm_s16le vol=" + std::string(volume));
        EXPECT_NEAR(Peak(Decoded(output)), plain * ratio, 2) << volume;
    }
    // Decoded, -32768 counts as 32768.
    EXPECT_GE(Peak(Decoded(Convert("loud.wav", "loud.wav", "acodec=pcm_s16le vol=512"))), 32767);
}

// The bit rate asked for is the bit rate the encoders deliver, near enough.
TEST_F(AudioPath, EncodersKeepTheAskedBitRate) {
    for (const auto& [codec, name, rate] : {std::tuple{"libmp3lame", "rate.mp3", 64000},
                                            {"aac", "rate.m4a", 96000},
                                            {"ac3", "rate.ac3", 192000}}) {
        const std::string output = Convert(
            "noise.wav", name, "acodec=" + std::string(codec) + " ab=" + std::to_string(rate));
        const std::string value = test::RunFfprobe(output, "format=bit_rate -of csv=p=0");
        EXPECT_NEAR(std::atof(value.c_str()), rate, rate * 0.2) << codec;
    }
}

// Audio and video of a clean input end together on the output's timeline, within one video
// frame (1/25 s), whatever the audio encoder puts before its first sample.
TEST_F(AudioPath, AudioAndVideoEndTogether) {
    for (const auto& [name, codec] :
         {std::pair{"av.mkv", "aac"}, {"av2.mkv", "mp2"}, {"av.avi", "libmp3lame"}}) {
        const std::string output =
            Convert("av.mkv", name, "vcodec=mpeg4 acodec=" + std::string(codec));
        EXPECT_EQ(
            test::RunFfprobe(output, "stream=nb_read_packets -count_packets -select_streams v"),
            "nb_read_packets=50\n")
            << name;
        EXPECT_NEAR(EndTime(output, "a"), EndTime(output, "v"), 0.04) << name;
    }
}

// Inputs that used to crash or stop converters: no samples at all, a stream that changes its
// rate and channels mid-way, a clock that steps back. Each converts, except that a sound
// stream without samples cannot give the output's sound stream anything: that is a failure,
// not a converted file.
TEST_F(AudioPath, AwkwardInputsConvertOrFailClearly) {
    Engine.Reset();
    ASSERT_TRUE(Engine.OpenInput(Fixture("silent.mkv"))) << Engine.LastError();
    Engine.SetOption("vcodec", "mpeg4");
    Engine.SetOption("acodec", "aac");
    ASSERT_GT(Engine.OpenOutput(Folder.File("silent.mp4"), false), 0) << Engine.LastError();
    test::RunOnWorker(Engine);
    EXPECT_EQ(Engine.FailureMessage(), "No audio could be decoded");
    EXPECT_FALSE(std::filesystem::exists(Folder.File("silent.mp4")));

    const std::string mixed = Convert("switch.mp2", "switch.wav", "acodec=pcm_s16le ac=2 ar=44100");
    EXPECT_EQ(AudioForm(mixed), "pcm_s16le 44100 2");
    // The parts hold 39 frames of 1152 samples at 44.1 kHz and 20 at 22.05 kHz.
    EXPECT_NEAR(DecodedSeconds(mixed), 39 * 1152 / 44100.0 + 20 * 1152 / 22050.0, 0.005);
    EXPECT_GT(Peak(Decoded(mixed)), 2000); // mono spreads into both channels at -3 dB

    // Without "async" the output follows the input clock, but never back over what the
    // encoder already has: the muxer refuses stamps that go back. "copyts" keeps the step.
    const std::string back = Convert("back.ts", "back.mkv", "acodec=mp2 copyts=");
    EXPECT_NEAR(DecodedSeconds(back), 3.0, 0.06);
}

// Joined inputs share one encoder: what one input leaves in the FIFO opens the next one's
// output, and the stamps run on without stepping back.
TEST_F(AudioPath, JoinedInputsContinueTheSound) {
    Engine.Reset();
    // 16628 samples each: 14 MP2 frames of 1152 and 500 left over.
    ASSERT_TRUE(Engine.OpenInput(Fixture("odd16k.wav")));
    ASSERT_TRUE(Engine.OpenInput(Fixture("odd16k.wav")));
    Engine.SetOption("acodec", "mp2");
    const std::string output = Folder.File("joined.mkv");
    ASSERT_GT(Engine.OpenOutput(output, true), 0) << Engine.LastError();
    test::RunOnWorker(Engine);
    ASSERT_TRUE(Engine.Finished()) << Engine.FailureMessage();
    // 33256 samples: 28 whole frames, and the 1000 left over in a padded 29th.
    EXPECT_EQ(Decoded(output).size(), 29u * 1152u);
}

} // namespace
} // namespace cw

// Target shortcuts and named presets.
#include "engine/TranscoderTestSupport.h"
#include "loader/AVUtilStubs.h"
#include "transcoder/BuiltinPresets.h"

#include <fstream>

namespace cw {
namespace {

using Targets = test::TranscoderTest;
using Presets = test::TranscoderTest;

// Reads an integer option from the engine's video codec options; if av_opt_get_int fails, its
// return is ignored and -1 comes back.
int64_t VideoOption(const TCustomFFmpeg& engine, const char* name) {
    int64_t value = -1;
    AVUtilStubs.av_opt_get_int(engine.LibraryOptions().Codec[AVMEDIA_TYPE_VIDEO], name, 0, &value);
    return value;
}

TEST_F(Targets, NormPrefixesChooseSizeRateAndGroupOfPictures) {
    struct Case {
        const char* Value;
        int Width, Height, RateNum, RateDen, Gop;
        const char* VideoCodec;
    };
    // PAL is 25/1 with a group of 15; NTSC and film use 1001 denominators and groups of 18;
    // film-svcd is 480×480.
    const Case cases[] = {
        {"pal-vcd", 352, 288, 25, 1, 15, "mpeg1video"},
        {"ntsc-dvd", 720, 480, 30000, 1001, 18, "mpeg2video"},
        {"film-svcd", 480, 480, 24000, 1001, 18, "mpeg2video"},
    };
    for (const Case& c : cases) {
        // Reset between cases, so one target's settings do not carry into the next.
        Engine.Reset();
        Engine.SetOption("target", c.Value);
        EXPECT_EQ(State().FrameWidth, c.Width) << c.Value;
        EXPECT_EQ(State().FrameHeight, c.Height) << c.Value;
        EXPECT_EQ(State().FrameRate.num, c.RateNum) << c.Value;
        EXPECT_EQ(State().FrameRate.den, c.RateDen) << c.Value;
        EXPECT_EQ(VideoOption(Engine, "g"), c.Gop) << c.Value;
        EXPECT_EQ(State().VideoCodecName, c.VideoCodec);
        EXPECT_NE(State().OutputFormat, nullptr);
    }
}

TEST_F(Targets, TheVcdRowSetsItsAudioAndMultiplexerValues) {
    // Spaces around the value are accepted.
    Engine.SetOption("target", " pal-vcd ");
    EXPECT_EQ(State().AudioCodecName, "mp2");
    EXPECT_EQ(State().AudioSampleRate, 44100);
    EXPECT_EQ(State().AudioChannels, 2);
    EXPECT_FLOAT_EQ(State().MuxPreload, 0.44f);
    EXPECT_EQ(VideoOption(Engine, "b"), 1150000);
    EXPECT_EQ(VideoOption(Engine, "bufsize"), 327680);
    // No aspect was given, so 4:3 is assumed and logged at info level.
    EXPECT_FLOAT_EQ(State().FrameAspectRatio, 4.0f / 3);
    EXPECT_TRUE(Logged(llInfo, "Assuming 4:3 for aspect ratio"));
}

TEST_F(Targets, AnAutomaticNormNeedsARate) {
    // "dvd" names no norm and no rate was set, so the norm cannot be chosen.
    EXPECT_EQ(FailureOf("target", "dvd"), "frame_rate is invalid.");
}

TEST_F(Targets, AnAutomaticNormFollowsTheRateOrTheFallback) {
    Engine.SetOption("r", "25");
    // 25 fps picks PAL, 288 lines high, whatever the fallback says.
    Engine.ApplyTarget("vcd", "auto", "ntsc");
    EXPECT_EQ(State().FrameHeight, 288);
    EXPECT_TRUE(Logged(llVerbose, "Assuming PAL for target."));

    Engine.Reset();
    // Cleared so the check below sees only the second application's log.
    LogLines.clear();
    Engine.SetOption("r", "30");
    Engine.ApplyTarget("vcd", "auto", "ntsc");
    EXPECT_EQ(State().FrameHeight, 240) << "30 fps decides nothing: the fallback does";
    EXPECT_TRUE(Logged(llVerbose, "Assuming NTSC for target."));

    Engine.Reset();
    Engine.SetOption("r", "30");
    // The unknown fallback "secam" ends up as PAL, 288 lines.
    Engine.ApplyTarget("vcd", "whatever", "secam");
    EXPECT_EQ(State().FrameHeight, 288) << "an unknown fallback means PAL";
}

TEST_F(Targets, DefaultAspectAndChannelRules) {
    Engine.SetOption("target", "pal-dvd");
    EXPECT_TRUE(Logged(llInfo, "Assuming 16:9 for aspect ratio"));
    EXPECT_FLOAT_EQ(State().FrameAspectRatio, 16.0f / 9);
    EXPECT_EQ(State().AudioCodecName, "ac3");
    EXPECT_EQ(State().AudioSampleRate, 48000);

    Engine.Reset();
    LogLines.clear();
    // An aspect set beforehand is kept and not logged as an assumption; one channel is raised to
    // two, while six stay six.
    Engine.SetOption("aspect", "4:3");
    Engine.SetOption("ac", "1");
    Engine.SetOption("target", "pal-svcd");
    EXPECT_FLOAT_EQ(State().FrameAspectRatio, 4.0f / 3);
    EXPECT_FALSE(Logged(llInfo, "Assuming 4:3 for aspect ratio"));
    EXPECT_EQ(State().AudioChannels, 2) << "mono becomes stereo";

    Engine.Reset();
    Engine.SetOption("ac", "6");
    Engine.SetOption("target", "pal-svcd");
    EXPECT_EQ(State().AudioChannels, 6);
}

TEST_F(Targets, DigitalVideoSetsThePixelFormatByNorm) {
    const std::pair<const char*, AVPixelFormat> cases[] = {{"pal-dv", AV_PIX_FMT_YUV420P},
                                                           {"ntsc-dv", AV_PIX_FMT_YUV411P},
                                                           {"film-dv50", AV_PIX_FMT_YUV422P}};
    for (const auto& [value, format] : cases) {
        Engine.Reset();
        Engine.SetOption("target", value);
        EXPECT_EQ(State().FramePixFmt, format) << value;
        // DV targets set the pixel format and sample rate but leave the video codec name unset.
        EXPECT_FALSE(State().VideoCodecName.has_value()) << "dv leaves the codecs alone";
        EXPECT_EQ(State().AudioSampleRate, 48000);
    }
}

TEST_F(Targets, UnknownTargetsAreRefused) {
    // "pal" is a known norm, but "xvcd" is not a target.
    EXPECT_EQ(FailureOf("target", "pal-xvcd"), "Unknown target type");
}

TEST_F(Presets, TheBuiltInTableHoldsSixteenPresetsEndingInALineFeed) {
    ASSERT_EQ(BuiltinPresets().size(), 16u);
    for (const TOptionsPreset& preset : BuiltinPresets()) {
        // rfind at position 0 returning 0 is a starts-with test.
        EXPECT_EQ(preset.Name.rfind("libx264-", 0), 0u);
        EXPECT_EQ(preset.Options.back(), '\n') << preset.Name;
    }
    // Entry 12 is checked exactly, including its line feed.
    EXPECT_EQ(BuiltinPresets()[12].Options, "flags2=-dct8x8\n");
}

// A built-in preset's keys belong to the library generation they were written for; today's
// libraries may refuse some. Either way the lookup must have found the named preset.
void ExpectAppliedOrRefusedAs(TCustomFFmpeg& engine, const char* option, const char* preset,
                              const std::string& name) {
    // Passes either when the preset applies or when it throws with the preset's name leading the
    // message; exceptions of other types propagate and fail the test.
    try {
        engine.ApplyPreset(option, preset);
    } catch (const FFmpegException& error) {
        EXPECT_EQ(std::string(error.what()).rfind(name + ": Invalid option or argument: \"", 0), 0u)
            << error.what();
    }
}

TEST_F(Presets, LookupIgnoresCaseThenTriesTheCodecName) {
    // Lookup ignores case, and the refusal message keeps the name exactly as given.
    ExpectAppliedOrRefusedAs(Engine, "vpre", "LIBX264-MAIN", "LIBX264-MAIN");
    Engine.SetOption("vcodec", "libx264");
    // With libx264 set as the video codec, "hq" is tried as "libx264-hq".
    ExpectAppliedOrRefusedAs(Engine, "vpre", "hq", "libx264-hq");
    // apre finds no codec-prefixed name, so it reports the bare name; vpre reports the
    // libx264-prefixed one; an empty name is no failure.
    EXPECT_EQ(FailureOf("apre", "nosuch"), "Preset \"nosuch\" not found");
    EXPECT_EQ(FailureOf("vpre", "nosuch"), "Preset \"libx264-nosuch\" not found");
    EXPECT_EQ(FailureOf("vpre", ""), "");
}

TEST_F(Presets, FilesAreReadLineByLine) {
    test::TTempFolder folder;
    std::string good = folder.File("good.ffpreset");
    // Spaces around each line are trimmed, CRLF and a lone CR both end a line, and blank lines are
    // skipped.
    std::ofstream(good) << "  b=500000 \r\n\r\nvcodec=mpeg4\rg=12\n";
    Engine.ApplyPreset("vpre", good);
    EXPECT_EQ(VideoOption(Engine, "b"), 500000);
    EXPECT_EQ(VideoOption(Engine, "g"), 12);
    EXPECT_EQ(State().VideoCodecName, "mpeg4");

    std::string bad = folder.File("bad.ffpreset");
    std::ofstream(bad) << "g=25\nno equals sign\n";
    EXPECT_EQ(FailureOf("vpre", bad), bad + ": Invalid syntax: \"no equals sign\"");
    // g=25 was applied before the bad line stopped the file.
    EXPECT_EQ(VideoOption(Engine, "g"), 25) << "lines before the failing one stay applied";

    std::string unknown = folder.File("unknown.ffpreset");
    std::ofstream(unknown) << "nosuchkey=1\n";
    // The message gives the whole line and then the key and value it was split into.
    EXPECT_EQ(FailureOf("vpre", unknown),
              unknown +
                  ": Invalid option or argument: \"nosuchkey=1\", parsed as \"nosuchkey\" = \"1\"");
    std::string empty = folder.File("empty.ffpreset");
    // The temporary stream creates an empty file and closes it at once.
    std::ofstream{empty};
    EXPECT_EQ(FailureOf("apre", empty), "Preset \"" + empty + "\" not found")
        << "an empty file holds no preset";
}

} // namespace
} // namespace cw

// The option dispatcher: value kinds, the options with rules of their own, and their texts.
#include "engine/TranscoderTestSupport.h"
#include "loader/AVUtilStubs.h"
#include "util/EngineError.h"

#include <cmath>

namespace cw {
namespace {

using Options = test::TranscoderTest;

// Only the exact text "0" turns the flag off; "00", "false" and even the empty value turn it on.
TEST_F(Options, FlagsAreOnUnlessTheValueIsExactlyZero) {
    const std::pair<const char*, bool> cases[] = {
        {"", true}, {"0", false}, {"false", true}, {"1", true}, {"00", true}};
    for (const auto& [value, expected] : cases) {
        Engine.SetOption("dump", value);
        EXPECT_EQ(State().PacketDump, expected) << '"' << value << '"';
    }
}

TEST_F(Options, IntegersAndFloatsRejectWhatIsNotANumber) {
    // "$" marks hex as well as "0x", so "$1F" is 31; a leading space is accepted.
    const std::pair<const char*, int> integers[] = {
        {"12", 12}, {"$1F", 31}, {"0x10", 16}, {"-3", -3}, {" 7", 7}};
    for (const auto& [value, expected] : integers) {
        Engine.SetOption("vsync", value);
        EXPECT_EQ(State().VideoSyncMethod, expected) << value;
    }
    // The number 99999999999 does not fit the option's integer, and a bare "0x" has no digits;
    // each gives the same message quoting the value.
    for (const char* bad : {"", "abc", "12abc", "1.5", "99999999999", "0x"})
        EXPECT_EQ(FailureOf("vsync", bad),
                  std::string("'") + bad + "' is not a valid integer value");
    // An empty failure text means the option was taken; fs takes values beyond 32 bits.
    EXPECT_EQ(FailureOf("fs", "5000000000"), "");
    EXPECT_EQ(State().FileSizeLimit, 5000000000);

    Engine.SetOption("adrift_threshold", "0.25");
    EXPECT_FLOAT_EQ(State().AudioDriftThreshold, 0.25f);
    // Infinity, NaN and hex floats are refused as floats.
    for (const char* bad : {"", "x", "1.5.2", "inf", "nan", "0x1p3"})
        EXPECT_EQ(FailureOf("adrift_threshold", bad),
                  std::string("'") + bad + "' is not a valid floating point value");
    // The failed values above leave the last good value in place.
    EXPECT_FLOAT_EQ(State().AudioDriftThreshold, 0.25f) << "a failure changes nothing";
}

TEST_F(Options, ToolOnlyOptionsAreLoggedOrRefused) {
    EXPECT_EQ(FailureOf("version", "x"), "");
    EXPECT_TRUE(Logged(llInfo, "Do nothing: option - version"));
    EXPECT_EQ(FailureOf("threads", "4"), "TODO: option - threads");
    EXPECT_EQ(FailureOf("no_such_option_anywhere", "1"), "");
    EXPECT_EQ(FailureOf("newvideo", ""), "At least one output file must be specified");
}

TEST_F(Options, FrameSizeRateAndAspect) {
    Engine.SetOption("s", "352x288");
    EXPECT_EQ(State().FrameWidth, 352);
    EXPECT_EQ(State().FrameHeight, 288);
    // An odd width is refused, yet the parsed size has already been stored.
    EXPECT_EQ(FailureOf("s", "351x288"), "Frame size must be a multiple of 2");
    EXPECT_EQ(State().FrameWidth, 351) << "the parsed size stays";
    EXPECT_EQ(FailureOf("s", "abc"), "Incorrect frame size");
    // An empty size is not an error.
    EXPECT_EQ(FailureOf("s", ""), "");

    Engine.SetOption("r", "30000/1001");
    EXPECT_EQ(State().FrameRate.num, 30000);
    EXPECT_EQ(State().FrameRate.den, 1001);
    EXPECT_EQ(FailureOf("r", "fast"), "Incorrect frame rate");

    // A ratio or a plain number is accepted, and a negative value is kept.
    const std::pair<const char*, float> aspects[] = {
        {"16:9", 16.0f / 9}, {"1.5", 1.5f}, {"-4:3", -4.0f / 3}};
    for (const auto& [value, expected] : aspects) {
        Engine.SetOption("aspect", value);
        EXPECT_FLOAT_EQ(State().FrameAspectRatio, expected) << value;
    }
    // A zero numerator, denominator or value, and any text that is not a number, are refused.
    for (const char* bad : {"4:0", "0", "x:y", "abc", "0:5"})
        EXPECT_EQ(FailureOf("aspect", bad), "Incorrect aspect ratio specification.") << bad;
}

TEST_F(Options, CropChecksTheFrameSizeKnownNow) {
    Engine.SetOption("s", "352x288");
    // Cropping 288 rows from a 288-row frame leaves nothing, so it is refused.
    EXPECT_EQ(FailureOf("croptop", "288"),
              "Vertical crop dimensions are outside the range of the original image.\n"
              "Remember to crop first and scale second.");
    Engine.SetOption("croptop", "8");
    EXPECT_EQ(State().CropTop, 8);
    // The crop shrinks the stored frame at once: 288 - 8 = 280.
    EXPECT_EQ(State().FrameHeight, 280);
    // A negative crop is ignored, so the height stays 280.
    Engine.SetOption("cropbottom", "-1");
    EXPECT_EQ(State().FrameHeight, 280);
    EXPECT_EQ(FailureOf("cropright", "352"),
              "Horizontal crop dimensions are outside the range of the original image.\n"
              "Remember to crop first and scale second.");
    Engine.SetOption("cropleft", "16");
    // 352 - 16 = 336; the failed cropright left the width untouched.
    EXPECT_EQ(State().FrameWidth, 336);
    Engine.SetOption("padleft", "-4");
    Engine.SetOption("padright", "4");
    // The negative pad leaves PadLeft at 0, while the positive one is stored.
    EXPECT_EQ(State().PadLeft, 0);
    EXPECT_EQ(State().PadRight, 4);
}

TEST_F(Options, PadColourBecomesYCbCr) {
    struct Case {
        const char* Value;
        int Y, Cb, Cr;
    };
    // The expected values put red in the lowest byte and blue in the highest: 255 gives Y 76 and
    // Cr 255, $FF0000 gives Y 29 and Cb 255, 16777215 gives white.
    const Case cases[] = {{"255", 76, 85, 255},
                          {"0", 0, 128, 128},
                          {"16777215", 255, 128, 128},
                          {"$FF0000", 29, 255, 107}};
    for (const Case& c : cases) {
        Engine.SetOption("padcolor", c.Value);
        EXPECT_EQ(State().PadColor.Y, c.Y) << c.Value;
        EXPECT_EQ(State().PadColor.Cb, c.Cb) << c.Value;
        EXPECT_EQ(State().PadColor.Cr, c.Cr) << c.Value;
    }
}

TEST_F(Options, RangeChecks) {
    // qscale must be above 0 and at most 255, so 255 itself is accepted.
    EXPECT_EQ(FailureOf("qscale", "0"), "qscale must be > 0.0 and <= 255");
    EXPECT_EQ(FailureOf("qscale", "256"), "qscale must be > 0.0 and <= 255");
    EXPECT_EQ(FailureOf("qscale", "255"), "");
    EXPECT_FLOAT_EQ(State().VideoQScale, 255.0f);
    EXPECT_EQ(FailureOf("pass", "3"), "pass number can be only 1 or 2");
    EXPECT_EQ(FailureOf("pass", "2"), "");
    EXPECT_EQ(State().PassNumber, 2);
    // A sample rate of 0 and a negative channel count are ignored, so the defaults 44100 and 2
    // stay.
    Engine.SetOption("ar", "0");
    Engine.SetOption("ac", "-1");
    EXPECT_EQ(State().AudioSampleRate, 44100);
    EXPECT_EQ(State().AudioChannels, 2);
}

TEST_F(Options, StreamAndMetadataMaps) {
    // Without a ":" part, the map syncs to its own stream; "0.1:1.0" syncs stream 1 of file 0 to
    // stream 0 of file 1.
    Engine.SetOption("map", "0.1");
    Engine.SetOption("map", "0.1:1.0");
    Engine.SetOption("map_meta_data", "1:0");
    ASSERT_EQ(State().StreamMaps.size(), 2u);
    const TStreamMap& plain = State().StreamMaps[0];
    const TStreamMap& synced = State().StreamMaps[1];
    EXPECT_EQ((std::array{plain.FileIndex, plain.StreamIndex, plain.SyncFileIndex,
                          plain.SyncStreamIndex}),
              (std::array{0, 1, 0, 1}));
    EXPECT_EQ((std::array{synced.FileIndex, synced.StreamIndex, synced.SyncFileIndex,
                          synced.SyncStreamIndex}),
              (std::array{0, 1, 1, 0}));
    ASSERT_EQ(State().MetaDataMaps.size(), 1u);
    // "1:0" names the output file first and the input file second.
    EXPECT_EQ(State().MetaDataMaps[0].OutFile, 1);
    EXPECT_EQ(State().MetaDataMaps[0].InFile, 0);
}

TEST_F(Options, TimeStampScalesAndTimes) {
    // An index of 20 equals MAX_STREAMS, and a negative index is refused with the same text.
    EXPECT_EQ(FailureOf("itsscale", "20:1.5"), "stream index over MAX_STREAMS(20)");
    EXPECT_EQ(FailureOf("itsscale", "-1:1.5"), "stream index over MAX_STREAMS(20)");
    Engine.SetOption("itsscale", "1:0.5");
    // The scale for stream 1 is stored at [0][1].
    EXPECT_DOUBLE_EQ(State().InputTsScale[0][1], 0.5);

    Engine.SetOption("t", "00:00:10");
    // Times are kept in microseconds: 10 s is 10000000, and TotalDurationMs gives 10000.
    EXPECT_EQ(State().RecordingTime, 10000000);
    EXPECT_EQ(Engine.TotalDurationMs(), 10000);
    // A duration of 0 is ignored, so the earlier 10 s stays.
    Engine.SetOption("t", "0");
    EXPECT_EQ(State().RecordingTime, 10000000);
    EXPECT_EQ(FailureOf("t", "zz"), "Invalid duration specification for t: zz");
    Engine.SetOption("ss", "1.5");
    EXPECT_EQ(State().StartTime, 1500000);
    Engine.SetOption("timestamp", "2009-12-31T23:59:59.5Z");
    // 23:59:59.5 UTC on the last day of 2009 is 1262303999.5 seconds; rounding half to even gives
    // 1262304000.
    EXPECT_EQ(State().RecordingTimestamp, 1262304000) << "halves round to even";
    EXPECT_EQ(FailureOf("timestamp", "yesterday"),
              "Invalid date specification for timestamp: yesterday");
}

TEST_F(Options, MetadataPairs) {
    // A pair must contain "="; the value may be empty.
    EXPECT_EQ(FailureOf("metadata", "title"), "Missing =");
    Engine.SetOption("metadata", "title=");
    // Only the first "=" splits, so the value keeps "a=b".
    Engine.SetOption("metadata", "comment=a=b");
    Engine.AddMetadata("author", "me");
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(Engine.Metadata(),
              (std::vector<P>{{"title", ""}, {"comment", "a=b"}, {"author", "me"}}));
    Engine.Reset();
    // AddMetadata appends to the same list, and Reset keeps it.
    EXPECT_EQ(Engine.Metadata().size(), 3u) << "the metadata list outlives a reset";
}

TEST_F(Options, CodecNamesAndStreamCopy) {
    Engine.SetOption("vcodec", "copy");
    Engine.SetOption("vcodec", "mpeg4");
    EXPECT_EQ(State().VideoCodecName, "mpeg4");
    // "copy" sets the copy flag, and a later codec name does not clear it.
    EXPECT_EQ(State().VideoStreamCopy, 1) << "a later name does not undo copy";
    // An empty name leaves no codec name set.
    Engine.SetOption("acodec", "");
    EXPECT_FALSE(State().AudioCodecName.has_value());
    Engine.SetOption("scodec", "copy");
    EXPECT_EQ(State().SubtitleStreamCopy, 1);
    // "copy" sets only the flag; it is never stored as a codec name.
    EXPECT_FALSE(State().SubtitleCodecName.has_value());
}

TEST_F(Options, CodecTagsNeedFourCharacters) {
    Engine.SetOption("atag", "mp4a");
    // The four characters are packed first-lowest: 'm' 0x6D is the low byte and 'a' 0x61 the high
    // one.
    EXPECT_EQ(State().AudioCodecTag, 0x6134706Du);
    try {
        // A three-character tag raises EAssertionFailed directly; an empty tag is accepted.
        Engine.SetOption("atag", "mp4");
        ADD_FAILURE() << "a three-character tag was taken";
    } catch (const EAssertionFailed& error) {
        EXPECT_STREQ(error.what(), "audio tag parameter must be 4 chars");
    }
    EXPECT_EQ(FailureOf("vtag", "xvid1"), "video tag parameter must be 4 chars");
    EXPECT_EQ(FailureOf("stag", ""), "");
}

// 70 numbers, of which only the first 64 are used.
TEST_F(Options, QuantiserMatrices) {
    std::string numbers;
    for (int i = 1; i <= 70; ++i)
        numbers += std::to_string(i) + (i < 70 ? "," : "");
    Engine.SetOption("intra_matrix", numbers);
    ASSERT_TRUE(State().IntraMatrix.has_value());
    EXPECT_EQ((*State().IntraMatrix)[0], 1);
    EXPECT_EQ((*State().IntraMatrix)[63], 64) << "numbers past the 64th are ignored";

    // The text is cut before ",64,", leaving 63 numbers; the error names coefficient 62 and keeps
    // the values read before it.
    std::string short63 = numbers.substr(0, numbers.find(",64,"));
    EXPECT_EQ(FailureOf("inter_matrix", short63),
              "Syntax error in matrix \"" + short63 + "\" at coeff 62");
    EXPECT_EQ((*State().InterMatrix)[62], 63) << "what was read before the error stays";
    // An empty matrix fails at the first coefficient.
    EXPECT_EQ(FailureOf("inter_matrix", ""), "Syntax error in matrix \"\" at coeff 0");
}

TEST_F(Options, PixelAndSampleFormats) {
    Engine.SetOption("pix_fmt", "yuv420p");
    EXPECT_EQ(State().FramePixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(FailureOf("pix_fmt", "nosuch"), "Unknown pixel format requested: nosuch");
    // An unknown pixel format is refused and also resets the stored format to -1.
    EXPECT_EQ(State().FramePixFmt, -1);
    Engine.SetOption("pix_fmt", "list");
    // "list" logs at least one line per pixel format.
    EXPECT_GE(LogLines.size(), size_t(AV_PIX_FMT_NB));
    Engine.SetOption("sample_fmt", "s16");
    EXPECT_EQ(State().AudioSampleFmt, AV_SAMPLE_FMT_S16);
    Engine.SetOption("sample_fmt", "nosuch");
    // An unknown sample format is set to -1 without any failure.
    EXPECT_EQ(State().AudioSampleFmt, -1) << "an unknown sample format gives none, silently";
}

TEST_F(Options, FormatsAndTheDeprecatedPgmyuv) {
    // One known name sets both the input and output format; an unknown one clears both.
    Engine.SetOption("f", "avi");
    EXPECT_NE(State().InputFormat, nullptr);
    EXPECT_NE(State().OutputFormat, nullptr);
    EXPECT_EQ(FailureOf("f", "nosuchformat"), "Unknown input or output format: nosuchformat");
    EXPECT_EQ(State().InputFormat, nullptr);
    EXPECT_EQ(State().OutputFormat, nullptr);
    // pgmyuv switches on image compatibility and logs the deprecation notice.
    Engine.SetOption("f", "pgmyuv");
    EXPECT_TRUE(State().ImageCompatibility);
    EXPECT_TRUE(Logged(llInfo, "pgmyuv format is deprecated, use image2"));
    // The typed setter throws for an unknown input format, while an empty output format is
    // accepted.
    EXPECT_THROW(Engine.SetInputFormat("nosuchformat"), FFmpegException);
    EXPECT_NO_THROW(Engine.SetOutputFormat(""));
}

TEST_F(Options, BitRatesThatLookLikeKilobitsAreWarnedOf) {
    const std::string warning =
        "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s";
    // 64000 passes without notice; 64 looks like kbit/s and draws the warning.
    Engine.SetOption("b", "64000");
    EXPECT_FALSE(Logged(llWarning, warning));
    Engine.SetOption("ab", "64");
    EXPECT_TRUE(Logged(llWarning, warning));
    int64_t audioRate = 0;
    // The value goes into the audio codec options unchanged.
    AVUtilStubs.av_opt_get_int(Engine.LibraryOptions().Codec[AVMEDIA_TYPE_AUDIO], "b", 0,
                               &audioRate);
    EXPECT_EQ(audioRate, 64) << "the value is kept as given";
}

TEST_F(Options, BitstreamFilters) {
    Engine.SetOption("vbsf", "h264_mp4toannexb");
    // An empty name before "=" adds nothing and is not an error, while "null=args" adds the filter
    // named before "=".
    Engine.SetOption("absf", "=aac_adtstoasc");
    Engine.SetOption("sbsf", "null=args");
    EXPECT_EQ(State().VideoBitstreamFilters.size(), 1u);
    EXPECT_TRUE(State().AudioBitstreamFilters.empty());
    EXPECT_EQ(State().SubtitleBitstreamFilters.size(), 1u);
    // Spaces around the name are trimmed, both for the lookup and in the message.
    EXPECT_EQ(FailureOf("vbsf", " nosuch "), "Unknown bitstream filter nosuch");
}

TEST_F(Options, LogLevelByName) {
    // Names set the level; an unknown name fails with the integer message because it is then read
    // as a number.
    Engine.SetOption("loglevel", "warning");
    EXPECT_EQ(DefaultLogger().LogLevel(), llWarning);
    EXPECT_EQ(FailureOf("loglevel", "loud"), "'loud' is not a valid integer value");
}

TEST_F(Options, FrameHooksLoadConfigureAndReportFailures) {
    // A hook is a library path, optionally followed by "|" or space separated arguments; each
    // failure is logged at error level and reported with the whole value.
    const std::string hooks = test::StubFolder("hooks");
    const std::string invert = hooks + "libinvert_luma_hook.so";
    const std::string missing = hooks + "libnothing.so";
    const std::string noProcess = hooks + "libstub_frame_hook_no_process.so";
    const struct {
        std::string Value;
        std::string Logged; // at error level; empty: the hook is added
    } cases[] = {
        {invert + "|0|0|8|8", ""},
        {invert, ""},
        {missing, missing + ": cannot open shared object file: No such file or directory"},
        {noProcess, "Failed to find Process entrypoint in " + noProcess},
        {invert + " fail", "Failed to Configure " + invert},
    };
    for (const auto& c : cases) {
        LogLines.clear();
        const std::string failure =
            c.Logged.empty() ? "" : "Failed to add video hook function: " + c.Value;
        EXPECT_EQ(FailureOf("vhook", c.Value), failure);
        if (!c.Logged.empty()) {
            EXPECT_TRUE(Logged(llError, c.Logged)) << c.Logged;
        }
    }
}

TEST_F(Options, TypedSettersIgnoreUnsetValues) {
    // Zero or negative values count as unset and leave every default in place.
    Engine.SetStartTime(0);
    Engine.SetRecordingTime(-5);
    Engine.SetAudioVolume(-1);
    Engine.SetAudioChannels(0);
    Engine.SetMuxPreload(0);
    Engine.SetProgramId(-1);
    TOptionState defaults;
    EXPECT_EQ(State().StartTime, defaults.StartTime);
    EXPECT_EQ(State().RecordingTime, defaults.RecordingTime);
    EXPECT_EQ(State().AudioVolume, defaults.AudioVolume);
    EXPECT_EQ(State().AudioChannels, defaults.AudioChannels);
    EXPECT_FLOAT_EQ(State().MuxPreload, defaults.MuxPreload);
    // With no recording time the total duration is -1.
    EXPECT_EQ(Engine.TotalDurationMs(), -1);

    // Milliseconds are stored as microseconds: 5000 ms gives 5000000.
    Engine.SetRecordingTimeMs(5000);
    EXPECT_EQ(State().RecordingTime, 5000000);
    EXPECT_EQ(Engine.TotalDurationMs(), 5000);
    // Unlike the setters above, a negative sync method is stored.
    Engine.SetAudioSyncMethod(-3);
    EXPECT_EQ(State().AudioSyncMethod, -3) << "sync methods are stored as given";
}

TEST_F(Options, ResetRestoresEveryDefault) {
    Engine.SetOption("s", "640x480");
    Engine.SetOption("vcodec", "copy");
    Engine.SetOption("b", "500000");
    Engine.SetPreviewFlags(pfPreviewBitmap);
    Engine.Reset();
    EXPECT_EQ(State().FrameWidth, 0);
    EXPECT_EQ(State().VideoStreamCopy, 0);
    EXPECT_TRUE(Engine.LibraryOptions().Names.empty());
    // Reset restores the option defaults, but preview flags survive it.
    EXPECT_EQ(Engine.PreviewFlags(), uint32_t(pfPreviewBitmap))
        << "preview flags belong to the task";
}

TEST_F(Options, FindCodecIdChecksTheKind) {
    AVCodecID id = AV_CODEC_ID_NONE;
    EXPECT_TRUE(Engine.FindCodecId("mpeg4", AVMEDIA_TYPE_VIDEO, true, id));
    EXPECT_EQ(id, AV_CODEC_ID_MPEG4);
    // An empty name succeeds and gives AV_CODEC_ID_NONE.
    EXPECT_TRUE(Engine.FindCodecId("", AVMEDIA_TYPE_AUDIO, true, id));
    EXPECT_EQ(id, AV_CODEC_ID_NONE);
    EXPECT_FALSE(Engine.FindCodecId("nosuch", AVMEDIA_TYPE_VIDEO, true, id));
    EXPECT_EQ(Engine.LastError(), "Unknown encoder 'nosuch'");
    // mp2 exists but is not a video codec, so asking for a video decoder fails with a type error
    // instead of "unknown".
    EXPECT_FALSE(Engine.FindCodecId("mp2", AVMEDIA_TYPE_VIDEO, false, id));
    EXPECT_EQ(Engine.LastError(), "Invalid decoder type 'mp2'");
}

} // namespace
} // namespace cw

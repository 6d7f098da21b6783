// The job records: reading their text fields, and the order in which a task applies them
// (fields win over plain ExtraOptions lines, presets refine the fields, new streams wait for
// the output file).
#include "converter/FFmpegTask.h"
#include "converter/JobRecords.h"
#include "converter/Ravelin.h"
#include "engine/ConverterFixtures.h"
#include "transcoder/OptionParsers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>

namespace cw {
namespace {

using TLines = std::vector<std::pair<std::string, std::string>>;

// Turns the parsed option lines into plain name/value pairs so they can be compared with the
// expected lists.
TLines Lines(const std::string& text) {
    TLines lines;
    for (const TOptionLine& line : SplitOptionLines(text))
        lines.emplace_back(line.Name, line.Value);
    return lines;
}

// A line splits at its first '=' only, so "k==v" keeps "=v" as the value. A line without '=' gets
// an empty value, and blank lines vanish.
TEST(OptionLines, SplitAtLineBreaksOfEveryKindAndTheFirstEquals) {
    const struct {
        const char* Text;
        TLines Expected;
    } cases[] = {
        {"", {}},
        {" \r\n\t ", {}},
        {"r=30", {{"r", "30"}}},
        {"a=1\r\nb=2\rc=3\nd", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", ""}}},
        // Only the whole text is trimmed; names and values keep their blanks.
        {"  r = 30 \n", {{"r ", " 30"}}},
        {"x\n y=1", {{"x", ""}, {" y", "1"}}},
        {"k==v", {{"k", "=v"}}},
        {"a=1\n\n\r\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"=value", {{"", "value"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.Text), c.Expected) << '"' << c.Text << '"';
}

// Matching is exact and case-sensitive. "NewAudio" and "vpre " (with a trailing blank) fall to the
// plain pass, as does an empty name.
TEST(OptionLines, EachNameBelongsToExactlyOnePass) {
    const struct {
        const char* Name;
        TOptionPass Pass;
    } cases[] = {
        {"newvideo", TOptionPass::StreamPass},
        {"newaudio", TOptionPass::StreamPass},
        {"newsubtitle", TOptionPass::StreamPass},
        {"apre", TOptionPass::PresetPass},
        {"vpre", TOptionPass::PresetPass},
        {"spre", TOptionPass::PresetPass},
        {"r", TOptionPass::PlainPass},
        {"NewAudio", TOptionPass::PlainPass},
        {"vpre ", TOptionPass::PlainPass},
        {"", TOptionPass::PlainPass},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OptionLinePass(c.Name), c.Pass) << '"' << c.Name << '"';
}

// Entries are comma-separated "start-end" millisecond pairs, each turned into microseconds (300 ms
// becomes 300000). A number that fails to parse counts as -1 ms, that is -1000 µs. A pair is
// dropped when its end is negative or lies before its start ("5000-4000"). Overlapping pairs are
// kept as they are, not merged.
TEST(HookRanges, MalformedPairsAreDroppedAndTheRestSortedByEnd) {
    using TRanges = std::vector<THookRange>;
    const struct {
        const char* Text;
        TRanges Expected;
    } cases[] = {
        {"1000-2000, 5000-4000, 300-800", {{300000, 800000}, {1000000, 2000000}}},
        {"abc-500", {{-1000, 500000}}},
        {"", {}},
        {"   ", {}},
        {"500", {}},                 // no end: -1 ms, before the start
        {"-500", {{-1000, 500000}}}, // no start
        {"0-0", {{0, 0}}},
        {"abc-def", {}}, // both -1 ms: the end is negative
        {"3000-4000,1000-5000", {{3000000, 4000000}, {1000000, 5000000}}},
        {" 100 - 200 ,,300-400", {{100000, 200000}, {300000, 400000}}},
        {"+5-+10", {{5000, 10000}}},
        {"5-1e3", {}},
        {"5-0x10", {}},
        {"0-+-3", {}},
        // Milliseconds whose microseconds do not fit count as no number.
        {"0-9223372036854775807", {}},
        {"9223372036854775-9223372036854775", {{9223372036854775000, 9223372036854775000}}},
    };
    // Sizes are compared first, and entries only up to the shorter list, so a wrong count never
    // indexes past either vector.
    for (const auto& c : cases) {
        const TRanges ranges = ParseHookRanges(c.Text);
        EXPECT_EQ(ranges.size(), c.Expected.size()) << '"' << c.Text << '"';
        for (size_t i = 0; i < std::min(ranges.size(), c.Expected.size()); ++i)
            EXPECT_EQ(ranges[i], c.Expected[i]) << '"' << c.Text << "\" entry " << i;
    }
}

// Sets the process's time zone for one test and restores it afterwards.
class TimeZone : public ::testing::Test {
protected:
    // Remembers TZ only when it is set. An unset TZ stays an empty optional, so TearDown can unset
    // it again rather than set it to an empty text.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ"))
            Saved_ = tz;
    }
    void TearDown() override {
        if (Saved_)
            setenv("TZ", Saved_->c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library reread TZ. Without this call the zone set during the test could
        // still apply to later tests.
        tzset();
    }
    // Switches the zone for the following conversions. tzset is needed for the change to take
    // effect.
    static void Use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> Saved_;
};

// 25569.0 maps to 0 seconds, so days count from 25569 days before the Unix epoch, and half a day
// adds 43200 s. The result is rounded to the nearest second: 0.4 s gives 0 and 0.6 s gives 1.
TEST_F(TimeZone, LocalDateTimesBecomeUtcSecondsWithTheOffsetOfThatDay) {
    // POSIX TZ strings. CET is UTC+1 with summer time from the last Sunday of March to the last
    // Sunday of October at 03:00. The Eastern zone is UTC−5 with summer time from the second
    // Sunday of March to the first Sunday of November.
    const char* cet = "CET-1CEST,M3.5.0,M10.5.0/3";
    const char* eastern = "EST5EDT,M3.2.0,M11.1.0";
    const struct {
        const char* Zone;
        double DateTime;
        int64_t Expected;
    } cases[] = {
        {"UTC0", 25569.0, 0},
        {"UTC0", 25569.5, 43200},
        {"UTC0", 25569.0 + 0.4 / 86400, 0},
        {"UTC0", 25569.0 + 0.6 / 86400, 1},
        {"UTC0", 25568.0, -86400},
        {cet, 39828.5, 1232020800 - 3600},      // 2009-01-15 12:00 CET
        {cet, 40009.5, 1247659200 - 7200},      // 2009-07-15 12:00 CEST: summer time counts
        {eastern, 39828.5, 1232020800 + 18000}, // 2009-01-15 12:00 EST
        {eastern, 40009.5, 1247659200 + 14400}, // 2009-07-15 12:00 EDT
    };
    for (const auto& c : cases) {
        Use(c.Zone);
        EXPECT_EQ(LocalDateTimeToUnixSeconds(c.DateTime), c.Expected)
            << c.Zone << " " << c.DateTime;
    }
}

// A value whose top byte is 0xFF is looked up by its low byte in a system colour table, and an
// index past the table gives 0. Any other value keeps its low 24 bits, so 0x1FFFFFFF gives
// 0xFFFFFF.
TEST(Colors, SystemColoursAreLookedUpAndOthersKeepTheirRgb) {
    const struct {
        int32_t Color;
        uint32_t Expected;
    } cases[] = {
        {0, 0},
        {0x00123456, 0x123456},
        {0x1FFFFFFF, 0xFFFFFF},          // "no colour" is no system colour
        {int32_t(0xFF00000F), 0xF0F0F0}, // button face
        {int32_t(0xFF000005), 0xFFFFFF}, // window
        {int32_t(0xFF000008), 0x000000}, // window text
        {int32_t(0xFF0000FF), 0x000000}, // beyond the table
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveColor(c.Color), c.Expected) << std::hex << c.Color;
}

// --- Applying the records to a task (needs the libraries)

class RecordApplication : public ::testing::Test {
protected:
    void SetUp() override {
        // The libraries must be loaded before any task is created.
        test::LoadConverterLibraries();
        Fresh();
    }
    // A new task: a reset keeps the metadata list, so each case starts from a new one.
    void Fresh() {
        // Replaces the task because Reset alone keeps the metadata list. Reusing a task would
        // carry one case's metadata into the next.
        Owned_ = std::make_unique<TFFmpeg>();
        Owned_->Reset();
    }
    TFFmpeg& Task() { return *Owned_; }
    const TOptionState& State() const { return Owned_->Options(); }
    // Applies an output record to the task, returning what it raised ("" for nothing).
    std::string ApplyOutput(TOutputOptions& options) {
        try {
            Task().ApplyOutputOptions(options, "out.avi");
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }

private:
    std::unique_ptr<TFFmpeg> Owned_;
};

// A StartUs of 0 or more wins over StartMs. StartMs is used only otherwise and is scaled by 1000
// (1500 ms gives 1500000 µs). Negative values in both give 0.
TEST_F(RecordApplication, InputStartMicrosecondsWinOverMillisecondsAndZeroChangesNothing) {
    const struct {
        int32_t StartMs;
        int64_t StartUs;
        int64_t Expected;
    } cases[] = {{1500, -1, 1500000}, {1500, 2000000, 2000000}, {0, -1, 0}, {-1, 0, 0}, {-1, 7, 7}};
    for (const auto& c : cases) {
        Fresh();
        TInputOptions options;
        options.StartMs = c.StartMs;
        options.StartUs = c.StartUs;
        Task().ApplyInputOptions(options, "in.mkv");
        EXPECT_EQ(State().StartTime, c.Expected) << c.StartMs << " " << c.StartUs;
        // ApplyInputOptions writes the file name it was given back into the caller's record.
        EXPECT_EQ(options.FileName, "in.mkv") << "an empty FileName is filled in";
        EXPECT_EQ(Task().InputOptions().FileName, "in.mkv") << "the task keeps a copy";
    }
}

// The duration sets the recording time in microseconds, and TotalDurationMs reports it in
// milliseconds. A non-positive DurationMs with no DurationUs leaves the time at INT64_MAX and the
// total at -1. DurationUs wins: 1200000 µs gives 1200 ms, and 1999 µs truncates to 1 ms.
TEST_F(RecordApplication, OutputDurationSetsTheRecordingTimeAndTheExpectedLength) {
    const struct {
        int32_t DurationMs;
        int64_t DurationUs;
        int64_t RecordingTime;
        int32_t TotalMs;
    } cases[] = {
        {0, -1, INT64_MAX, -1},         {-1, -1, INT64_MAX, -1}, {2500, -1, 2500000, 2500},
        {2500, 1200000, 1200000, 1200}, {-1, 1999, 1999, 1},
    };
    for (const auto& c : cases) {
        Fresh();
        TOutputOptions options;
        options.DurationMs = c.DurationMs;
        options.DurationUs = c.DurationUs;
        ASSERT_EQ(ApplyOutput(options), "");
        EXPECT_EQ(State().RecordingTime, c.RecordingTime) << c.DurationMs << " " << c.DurationUs;
        EXPECT_EQ(Task().TotalDurationMs(), c.TotalMs) << c.DurationMs << " " << c.DurationUs;
    }
}

// Sets non-default options first. A default record must still bring each of them back to its
// default.
TEST_F(RecordApplication, AFreshRecordStillResetsTheSettingsWithoutANotSetValue) {
    Task().SetOption("an", "1");
    Task().SetOption("vn", "1");
    Task().SetOption("sn", "1");
    Task().SetOption("copyts", "1");
    Task().SetOption("vsync", "1");
    Task().SetOption("async", "3");
    Task().SetOption("alang", "eng");
    Task().SetOption("slang", "fre");
    Task().SetPadColor(0x0000FF);
    TOutputOptions options;
    // Plain ExtraOptions lines are applied before the fields, so the async and alang field
    // defaults overwrite these values.
    options.ExtraOptions = "async=5\nalang=ger"; // plain lines lose to the fields
    ASSERT_EQ(ApplyOutput(options), "");
    EXPECT_FALSE(State().AudioDisable);
    EXPECT_FALSE(State().VideoDisable);
    EXPECT_FALSE(State().SubtitleDisable);
    EXPECT_FALSE(State().CopyTimestamps);
    EXPECT_EQ(State().VideoSyncMethod, -1);
    EXPECT_EQ(State().AudioSyncMethod, 0);
    EXPECT_EQ(State().AudioLanguage, "");
    EXPECT_EQ(State().SubtitleLanguage, "");
    // Compares the Y, Cb and Cr parts one by one against black converted the same way.
    const TPadColor black = PadColorFromRgb(0);
    EXPECT_EQ(State().PadColor.Y, black.Y);
    EXPECT_EQ(State().PadColor.Cb, black.Cb);
    EXPECT_EQ(State().PadColor.Cr, black.Cr);
    // StartTime belongs to input records, so an output record leaves it at 0.
    EXPECT_EQ(State().StartTime, 0) << "not-set fields change nothing";
    EXPECT_EQ(State().AudioVolume, 256);
    EXPECT_TRUE(Task().Metadata().empty());
}

// A year or track of 0 or -1 and an empty title add no entry. Track comes before title in the
// list.
TEST_F(RecordApplication, MetadataEntriesOnlyForSetFields) {
    using TMeta = std::vector<std::pair<std::string, std::string>>;
    const struct {
        int32_t Year;
        int32_t Track;
        const char* Title;
        TMeta Expected;
    } cases[] = {
        {0, 0, "", {}},
        {-1, -1, "", {}},
        {2009, 0, "", {{"year", "2009"}}},
        {0, 7, "Song", {{"track", "7"}, {"title", "Song"}}},
    };
    for (const auto& c : cases) {
        Fresh();
        TOutputOptions options;
        options.Info.Year = c.Year;
        options.Info.Track = c.Track;
        options.Info.Title = c.Title;
        ASSERT_EQ(ApplyOutput(options), "");
        EXPECT_EQ(Task().Metadata(), c.Expected) << c.Year << " " << c.Track;
    }
}

TEST_F(RecordApplication, TimestampZeroStampsNowAndNegativeStampsNothing) {
    TOutputOptions options;
    // A negative timestamp leaves RecordingTimestamp at 0.
    options.Info.Timestamp = -1.0;
    ASSERT_EQ(ApplyOutput(options), "");
    EXPECT_EQ(State().RecordingTimestamp, 0);

    // Taken before applying. The later upper bound allows one extra second for the clock ticking
    // during the call.
    const int64_t before = std::time(nullptr);
    options.Info.Timestamp = 0.0;
    ASSERT_EQ(ApplyOutput(options), "");
    EXPECT_GE(State().RecordingTimestamp, before);
    EXPECT_LE(State().RecordingTimestamp, std::time(nullptr) + 1);

    // A positive value is a local date-time, converted with the same function tested above.
    options.Info.Timestamp = 39828.5; // 2009-01-15 12:00 local
    ASSERT_EQ(ApplyOutput(options), "");
    EXPECT_EQ(State().RecordingTimestamp, LocalDateTimeToUnixSeconds(39828.5));
}

// A 30 frame/s clip: neither a PAL nor an NTSC rate, so an automatic norm falls back.
const std::string& ThirtyFpsClip() {
    // Both statics live for the whole process, so the clip is made once and its folder outlives
    // every test that uses the path.
    static test::TTempFolder folder;
    static const std::string path = [] {
        const std::string file = folder.File("thirty.mkv");
        // A failed run is recorded as a test failure, but the path is still returned, and
        // OpenInput then fails on it.
        EXPECT_TRUE(test::RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=30:duration=0.2 "
                                    "-c:v mpeg4 " +
                                    test::ShellQuote(file)));
        return file;
    }();
    return path;
}

// Target 1, 2 and 3 are vcd, svcd and dvd, and Norm 0, 1 and 2 are auto, pal and ntsc, per the
// case comments. An auto norm reads PAL from a 25 frame/s input and otherwise falls back to
// DefaultNorm (0 ntsc, 1 pal). An unknown Norm 9 acts as auto, then an unknown DefaultNorm 7 as
// ntsc.
TEST_F(RecordApplication, TargetsTakeTheirNormOrTheDefaultNorm) {
    const struct {
        bool Pal25Input;
        int32_t Target, Norm, DefaultNorm;
        int32_t Width, Height;
        AVRational Rate;
    } cases[] = {
        {false, 2, 0, 0, 480, 480, {30000, 1001}}, // "svcd", "auto", "ntsc"
        {false, 2, 0, 1, 480, 576, {25, 1}},       // "svcd", "auto", "pal"
        {true, 2, 0, 0, 480, 576, {25, 1}},        // "auto" reads PAL from the input
        {false, 1, 2, 1, 352, 240, {30000, 1001}}, // "vcd", "ntsc"
        {true, 3, 2, 1, 720, 480, {30000, 1001}},  // "dvd", "ntsc" whatever the input
        {false, 3, 1, 0, 720, 576, {25, 1}},       // "dvd", "pal"
        {false, 3, 9, 7, 720, 480, {30000, 1001}}, // unknown norms: "auto", then "ntsc"
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_TRUE(Task().OpenInput(c.Pal25Input ? test::ShortClip() : ThirtyFpsClip()))
            << Task().LastError();
        TOutputOptions options;
        options.Target = c.Target;
        options.TargetNorm = c.Norm;
        options.DefaultNorm = c.DefaultNorm;
        SCOPED_TRACE(testing::Message() << c.Target << " " << c.Norm << " " << c.DefaultNorm);
        ASSERT_EQ(ApplyOutput(options), "");
        EXPECT_EQ(State().FrameWidth, c.Width);
        EXPECT_EQ(State().FrameHeight, c.Height);
        EXPECT_EQ(State().FrameRate.num, c.Rate.num);
        EXPECT_EQ(State().FrameRate.den, c.Rate.den);
        EXPECT_NE(State().OutputFormat, nullptr);
    }
    // Targets 0, 4 and -1 select nothing: no output format is set, and frame size and rate keep
    // their values from before.
    for (int32_t none : {0, 4, -1}) {
        Fresh();
        ASSERT_TRUE(Task().OpenInput(ThirtyFpsClip())) << Task().LastError();
        const TOptionState before = State();
        TOutputOptions options;
        options.Target = none;
        ASSERT_EQ(ApplyOutput(options), "") << none;
        EXPECT_EQ(State().OutputFormat, nullptr) << none;
        EXPECT_EQ(State().FrameWidth, before.FrameWidth) << none;
        EXPECT_EQ(State().FrameRate.num, before.FrameRate.num) << none;
    }
}

// One task is reused on purpose, so each application must replace the previous hook mode and
// ranges. Custom wins over Before, Before wins over ranges, and the ranges text is parsed only
// when neither flag is set ("0-100, 200-300" gives 2 ranges).
TEST_F(RecordApplication, OneHookGateApplies) {
    const struct {
        bool Custom, Before;
        THookMode Mode;
        size_t Ranges;
    } cases[] = {
        {true, true, THookMode::Custom, 0},
        {true, false, THookMode::Custom, 0},
        {false, true, THookMode::Before, 0},
        {false, false, THookMode::Ranges, 2},
    };
    for (const auto& c : cases) {
        TOutputOptions options;
        options.CustomHook = c.Custom;
        options.BeforeHook = c.Before;
        options.HookRanges = "0-100, 200-300";
        ASSERT_EQ(ApplyOutput(options), "");
        EXPECT_EQ(Task().HookMode(), c.Mode) << c.Custom << c.Before;
        EXPECT_EQ(Task().HookRanges().size(), c.Ranges) << c.Custom << c.Before;
    }
}

// Each case spoils one field. Year 2009 would add a metadata entry if application went on past
// that field, so empty metadata shows it stopped at the failure. A plain "s=huge" line fails with
// the same message as the FrameSize field.
TEST_F(RecordApplication, AFailingFieldStopsTheFieldsAfterIt) {
    const struct {
        const char* Field;
        void (*Spoil)(TOutputOptions&);
        const char* Failure;
    } cases[] = {
        {"FrameSize", [](TOutputOptions& o) { o.FrameSize = "huge"; }, "Incorrect frame size"},
        {"Format", [](TOutputOptions& o) { o.Format = "nosuchformat"; },
         "Unknown output format: nosuchformat"},
        {"VideoPreset", [](TOutputOptions& o) { o.VideoPreset = "nosuchpreset"; },
         "Preset \"nosuchpreset\" not found"},
        {"ExtraOptions", [](TOutputOptions& o) { o.ExtraOptions = "s=huge"; },
         "Incorrect frame size"},
    };
    for (const auto& c : cases) {
        Fresh();
        TOutputOptions options;
        c.Spoil(options);
        options.Info.Year = 2009;
        EXPECT_EQ(ApplyOutput(options), c.Failure) << c.Field;
        EXPECT_TRUE(Task().Metadata().empty()) << c.Field << ": a later field was applied";
    }
}

// The three passes over one ExtraOptions text, seen in the output the component creates.
TEST_F(RecordApplication, PlainLinesBeforeFieldsPresetsAfterAndNewStreamsOnceTheOutputExists) {
    // The preset file switches the video codec to mpeg4 when a vpre line names it.
    test::TTempFolder folder;
    const std::string preset = folder.File("mpeg4.ffpreset");
    std::ofstream(preset) << "vcodec=mpeg4\n";
    // "r=30" against FrameRate "25": the field wins and the time base denominator is 25, while an
    // empty FrameRate lets the line give 30. vpre applies after the codec field, turning
    // mpeg2video into mpeg4. newaudio adds a second audio stream.
    const struct {
        const char* Extra;
        const char* FrameRate;
        int TimeBaseDen;
        AVCodecID Video;
        size_t AudioStreams;
    } cases[] = {
        {"r=30", "25", 25, AV_CODEC_ID_MPEG2VIDEO, 1},
        {"r=30", "", 30, AV_CODEC_ID_MPEG2VIDEO, 1},
        {"", "", 25, AV_CODEC_ID_MPEG2VIDEO, 1},
        {"vpre=PRESET", "", 25, AV_CODEC_ID_MPEG4, 1},
        {"r=30\nvpre=PRESET\nnewaudio=", "25", 25, AV_CODEC_ID_MPEG4, 2},
    };
    for (const auto& c : cases) {
        TRavelin ravelin;
        ASSERT_EQ(ravelin.AddInput(test::ShortClip()), 0) << ravelin.LastErrMsg();
        TOutputOptions options;
        options.ExtraOptions = c.Extra;
        // Replaces the 6-letter "PRESET" placeholder with the preset file's path.
        if (const size_t at = options.ExtraOptions.find("PRESET"); at != std::string::npos)
            options.ExtraOptions.replace(at, 6, preset);
        options.FrameRate = c.FrameRate;
        options.VideoCodec = "mpeg2video";
        options.AudioCodec = "mp2";
        // Adds an output for input 0. As with input records, the output's file name is written
        // back into the record.
        ASSERT_TRUE(ravelin.AddOutput(0, folder.File("out.avi"), options)) << ravelin.LastErrMsg();
        EXPECT_EQ(options.FileName, folder.File("out.avi"));
        size_t audio = 0;
        // Counts the audio streams, and checks codec and time base only on the video stream.
        for (const TOutStreamConfig& stream : ravelin.Task(0).OutputStreams()) {
            if (stream.Codec->codec_type == AVMEDIA_TYPE_AUDIO)
                ++audio;
            if (stream.Codec->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            EXPECT_EQ(stream.Codec->codec_id, c.Video) << c.Extra;
            EXPECT_EQ(stream.Codec->time_base.den, c.TimeBaseDen) << c.Extra;
        }
        EXPECT_EQ(audio, c.AudioStreams) << c.Extra;
    }
}

} // namespace
} // namespace cw

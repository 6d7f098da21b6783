// The job a front end builds for one file: records, presets, trim, tags and output path.
#include "job/FormatPresets.h"
#include "job/JobBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace cw {

namespace {

// Builds a choice for one format and preset. SelectFormat runs first so the naming carries that
// format's extension, and the default preset it returns is discarded: the explicit preset index is
// what BuildJob reads.
rJobChoice Choice(int format, int preset, const std::string& folder = "/out/") {
    rJobChoice choice;
    SelectFormat(format, choice.Naming);
    choice.FormatIndex = format;
    choice.PresetIndex = preset;
    choice.Naming.OutputFolder = folder;
    // Used only when OutputFolder is empty, as OutputFolderAndPatternName checks.
    choice.DefaultFolder = "/default/Clipwright/";
    return choice;
}

// Sets only FileName. Every trim and tag field keeps its default, which the builder must treat as
// not set.
rInputStreamInfo File(const std::string& name) {
    rInputStreamInfo file;
    file.FileName = name;
    return file;
}

} // namespace

// Format 3 is MP3 audio only. Its job drops the input's video through the "vn=1" extra input line
// as well as VideoDisable.
TEST(JobBuilder, AudioOnlyJobWithTrim) {
    rInputStreamInfo file = File("/videos/holiday.mkv");
    file.TrimStart = 5000;
    file.TrimLength = 10000;
    const rConversionJob job = BuildJob(file, Choice(3, 2));
    EXPECT_EQ(job.Input.FileName, "/videos/holiday.mkv");
    EXPECT_EQ(job.Input.ExtraOptions, "vn=1");
    EXPECT_EQ(job.Input.StartMs, 5000);
    // A 5000 ms start fits the millisecond field, so the microsecond field stays at -1.
    EXPECT_EQ(job.Input.StartUs, -1);
    EXPECT_TRUE(job.Output.VideoDisable);
    EXPECT_EQ(job.Output.AudioCodec, "libmp3lame");
    EXPECT_EQ(job.Output.AudioChannels, 2);
    EXPECT_EQ(job.Output.AudioSampleRate, 44100);
    EXPECT_EQ(job.Output.AudioBitrate, 128000);
    // TrimLength becomes the output's duration, 10000 ms, not the end position 15000 ms.
    EXPECT_EQ(job.Output.DurationMs, 10000);
    EXPECT_TRUE(job.Output.SubtitleDisable);
    EXPECT_EQ(job.Output.VideoCodec, "");
    EXPECT_EQ(job.Output.FrameSize, "");
    // Folder "/out/", then the input's base name, then format 3's ".mp3" extension.
    EXPECT_EQ(job.OutputPath, "/out/holiday.mp3");
}

// 3GP audio: the container's AMR-NB when it can be encoded, else AAC with the same shape.
TEST(JobBuilder, ThreeGPAudioFollowsTheEncoders) {
    // Every combination of encoder availability and 3GP preset 0 to 2 must give the same audio
    // shape: mono, 8000 Hz, 12200 bit/s.
    for (bool amr : {true, false}) {
        for (int preset = 0; preset < 3; ++preset) {
            rJobChoice choice = Choice(0, preset);
            choice.AmrNbEncoderAvailable = amr;
            const TOutputOptions out = BuildJob(File("/a/b.avi"), choice).Output;
            // An empty codec leaves the choice to the container, which the test comment above says
            // is AMR-NB.
            EXPECT_EQ(out.AudioCodec, amr ? "" : "aac");
            EXPECT_EQ(out.VideoCodec, "h263");
            EXPECT_EQ(out.VideoBitrate, -1) << "the transcoder chooses";
            EXPECT_EQ(out.AudioChannels, 1);
            EXPECT_EQ(out.AudioSampleRate, 8000);
            EXPECT_EQ(out.AudioBitrate, 12200);
            EXPECT_FALSE(out.VideoDisable);
        }
    }
}

TEST(JobBuilder, EveryMp4PresetEncodesMpeg4WithAac) {
    // Takes format 2's preset table so that every preset in it is checked, including ones added
    // later.
    const auto presets = OutputFormats()[2].Presets;
    for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
        const TOutputOptions out = BuildJob(File("/a/b.avi"), Choice(2, i)).Output;
        EXPECT_EQ(out.VideoCodec, "mpeg4") << presets[i].Text;
        EXPECT_EQ(out.AudioCodec, "aac") << presets[i].Text;
        // Frame size and video bit rate come straight from the preset row.
        EXPECT_EQ(out.FrameSize, presets[i].FrameSize);
        EXPECT_EQ(out.VideoBitrate, presets[i].VideoBitrate);
    }
}

// Zeros and empty texts mean "not set" all the way to the records.
TEST(JobBuilder, NoTrimNoTagsSetNothing) {
    const rConversionJob job = BuildJob(File("/a/b.avi"), Choice(1, 1));
    EXPECT_EQ(job.Input.StartMs, -1);
    EXPECT_EQ(job.Input.ExtraOptions, "");
    // Zero or negative both count as not set, so only "at most 0" is required.
    EXPECT_LE(job.Output.DurationMs, 0);
    EXPECT_LE(job.Output.Info.Year, 0);
    EXPECT_LE(job.Output.Info.Track, 0);
    EXPECT_EQ(job.Output.Info.Title + job.Output.Info.Author + job.Output.Info.Album +
                  job.Output.Info.Comment,
              "");
    // A Timestamp of 0.0 would stamp the current time when the record is applied (see
    // TimestampZeroStampsNowAndNegativeStampsNothing), so the builder must leave it negative.
    EXPECT_LT(job.Output.Info.Timestamp, 0.0) << "no recording time";
    EXPECT_EQ(job.Output.TargetNorm, 0);
}

TEST(JobBuilder, TagsGoToTheirFields) {
    rInputStreamInfo file = File("/a/b.avi");
    file.Title = "T";
    file.Artist = "Ar";
    file.Album = "Al";
    file.Comment = "C";
    file.Year = 1999;
    file.Track = 4;
    // The file's Artist lands in Info.Author.
    const TStreamInfo info = BuildJob(file, Choice(1, 0)).Output.Info;
    EXPECT_EQ(info.Title, "T");
    EXPECT_EQ(info.Author, "Ar");
    EXPECT_EQ(info.Album, "Al");
    EXPECT_EQ(info.Comment, "C");
    EXPECT_EQ(info.Year, 1999);
    EXPECT_EQ(info.Track, 4);
    EXPECT_EQ(info.Copyright + info.Genre, "");
}

// A trim start beyond the millisecond field's range must not wrap to a negative start.
TEST(JobBuilder, LongTrimStartUsesMicroseconds) {
    rInputStreamInfo file = File("/a/b.avi");
    // 2147483648 ms does not fit int32 StartMs. The start must go to StartUs as 2147483648000 µs,
    // and StartMs must stay -1.
    file.TrimStart = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    const TInputOptions in = BuildJob(file, Choice(1, 1)).Input;
    EXPECT_EQ(in.StartMs, -1);
    EXPECT_EQ(in.StartUs, file.TrimStart * 1000);
    // The largest int32 value still fits, so it stays in milliseconds.
    file.TrimStart = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(BuildJob(file, Choice(1, 1)).Input.StartMs, std::numeric_limits<int32_t>::max());
}

// The values one format must produce when its preset index lies outside the preset table.
struct rOutOfRangeCase {
    int Format;
    std::string FrameRate;
    int32_t VideoBitrate;
    int32_t AudioSampleRate;
    std::string AudioCodec;
};

// Outside the preset table only what every preset of the format shares is taken.
TEST(JobBuilder, PresetOutsideTableTakesOnlySharedValues) {
    const rOutOfRangeCase cases[] = {
        {1, "25", 1300000, 44100, "libmp3lame"}, // AVI presets differ only in frame size
        {2, "", -1, 44100, "aac"},               // MP4 presets differ in rate and bit rates
        {3, "", -1, -1, "libmp3lame"},           // MP3 presets differ in bit and sample rate
    };
    for (const rOutOfRangeCase& c : cases) {
        // Both a negative index and one past the end count as outside the table.
        for (int preset : {-1, 99}) {
            const TOutputOptions out = BuildJob(File("/a/b.avi"), Choice(c.Format, preset)).Output;
            // Frame size differs between presets in every format here, so it is never taken.
            EXPECT_EQ(out.FrameSize, "") << c.Format;
            EXPECT_EQ(out.FrameRate, c.FrameRate) << c.Format;
            EXPECT_EQ(out.VideoBitrate, c.VideoBitrate) << c.Format;
            EXPECT_EQ(out.AudioSampleRate, c.AudioSampleRate) << c.Format;
            EXPECT_EQ(out.AudioCodec, c.AudioCodec) << c.Format;
            // Every preset of all three formats is stereo, so two channels survive.
            EXPECT_EQ(out.AudioChannels, 2) << c.Format;
        }
    }
    // Built without Choice, so SelectFormat never runs. Index 4 is past the four formats (0 to 3),
    // and BuildJob raises std::out_of_range.
    rJobChoice noFormat;
    noFormat.FormatIndex = 4;
    EXPECT_THROW(BuildJob(File("/a/b.avi"), noFormat), std::out_of_range);
}

TEST(JobBuilder, ExtraOptionLinesFollowTheBuildersOwn) {
    rJobChoice choice = Choice(3, 2);
    choice.ExtraInputOptions = "probesize=5000000";
    choice.ExtraOutputOptions = "ar=32000\nac=1";
    const rConversionJob job = BuildJob(File("/a/b.mkv"), choice);
    // The builder's own "vn=1" line comes first, and the user's lines follow after a line break.
    EXPECT_EQ(job.Input.ExtraOptions, "vn=1\nprobesize=5000000");
    // Format 3 adds no output line of its own, so the user's text passes through unchanged.
    EXPECT_EQ(job.Output.ExtraOptions, "ar=32000\nac=1");
}

TEST(JobBuilder, OutputFolderAndPatternName) {
    test::TTempFolder folder;
    // The folder has no trailing slash, yet the output path must still gain a '/' before the name.
    const std::string dir = folder.Path().string(); // no trailing '/'
    // Makes "clip.mp4" already exist. BuildJob still proposes that name, because resolving a taken
    // name happens later.
    std::ofstream(dir + "/clip.mp4") << "taken";
    // The job names; a taken name moves on when the file is claimed, as the job starts.
    EXPECT_EQ(BuildJob(File("/in/clip.avi"), Choice(2, 2, dir)).OutputPath, dir + "/clip.mp4");
    // An empty folder falls back to the default folder, never the current directory.
    const rConversionJob job = BuildJob(File("/in/clip.avi"), Choice(2, 2, ""));
    // The default folder replaces the empty one in the job itself, not only in the path.
    EXPECT_EQ(job.OutputFolder, "/default/Clipwright/");
    EXPECT_EQ(job.OutputPath, "/default/Clipwright/clip.mp4");
}

TEST(JobBuilder, SelectFormatSwitchesExtensionAndDefaultPreset) {
    rNameFormat naming;
    naming.Pattern = "My-OriginalName.avi";
    // MP4's default preset is 2, and the pattern's ".avi" ending is swapped for ".mp4".
    EXPECT_EQ(SelectFormat(2, naming), 2);
    EXPECT_EQ(naming.Extension, ".mp4");
    EXPECT_EQ(naming.Pattern, "My-OriginalName.mp4");
    // 3GP's default preset is 1.
    EXPECT_EQ(SelectFormat(0, naming), 1);
    EXPECT_EQ(naming.Pattern, "My-OriginalName.3gp");
    // An unknown format returns -1 and leaves the naming exactly as it was.
    EXPECT_EQ(SelectFormat(4, naming), -1);
    EXPECT_EQ(naming.Pattern, "My-OriginalName.3gp");
}

TEST(JobBuilder, FindFormatByIndexOrExactText) {
    // Either a plain decimal index 0 to 3 or the exact, case-sensitive format text matches. A
    // leading zero, a negative or out-of-range index, different case or a partial name gives -1.
    const std::pair<std::string, int> cases[] = {
        {"0", 0},   {"3", 3}, {"MP4 Video", 2}, {"MP3 Audio Only", 3}, {"mp4 video", -1}, {"4", -1},
        {"-1", -1}, {"", -1}, {"02", -1},       {"MP4", -1},
    };
    for (const auto& [text, index] : cases)
        EXPECT_EQ(FindFormat(text), index) << text;
}

} // namespace cw

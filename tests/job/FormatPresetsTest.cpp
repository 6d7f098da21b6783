/*
 * Checks the output format and preset tables, reached through OutputFormats and FindPreset,
 * against fixed expectations, along with the helpers FormatExtension, IsAudioOnlyExtension and
 * ThreeGPAudioCodec. FindPreset takes a format index, then a preset index within that format. The
 * format indexes used here follow the order the first test pins down: 0 is 3GP, 1 is AVI, 2 is MP4
 * and 3 is MP3 audio only.
 */
#include "job/FormatPresets.h"

#include <gtest/gtest.h>

#include <string>

namespace cw {
namespace {

// The cases are listed in the same order as the formats, so the row at index i describes format i.
TEST(FormatPresets, FormatsDefaultsAndExtensions) {
    struct Case {
        const char* Text;
        size_t PresetCount;
        int DefaultPreset;
        const char* Extension;
    } cases[] = {
        {"3GP Video", 3, 1, ".3gp"},
        {"AVI Video", 3, 1, ".avi"},
        {"MP4 Video", 14, 2, ".mp4"},
        {"MP3 Audio Only", 4, 2, ".mp3"},
    };
    auto formats = OutputFormats();
    // Checking the count first stops the test before the loop could read past the end of the cases
    // array when a format is added or removed.
    ASSERT_EQ(formats.size(), std::size(cases));
    for (size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(formats[i].Text, cases[i].Text);
        EXPECT_EQ(formats[i].Presets.size(), cases[i].PresetCount) << cases[i].Text;
        EXPECT_EQ(formats[i].DefaultPreset, cases[i].DefaultPreset) << cases[i].Text;
        // The extension is looked up by the format's display text, not by its index, so a changed
        // Text also shows up here.
        EXPECT_EQ(FormatExtension(formats[i].Text), cases[i].Extension);
    }
}

// Spot checks across the tables: exact texts (two blanks before the parenthesis and after
// the semicolon) and the values that go with them.
TEST(FormatPresets, PresetValues) {
    // Format and Preset are the two indexes passed to FindPreset; each row quotes the exact preset
    // text, so a failure names which preset is wrong.
    struct Case {
        int Format, Preset;
        const char* Text;
        const char* FrameRate;
        const char* FrameSize;
        int32_t VideoBitrate, AudioBitrate, AudioSampleRate, AudioChannels;
        const char* VideoCodec;
        const char* AudioCodec;
        bool VideoDisable;
    } cases[] = {
        {0, 0, "Mobile H263 High Quality  (H263, 15fps, 352x288;  AMR)", "15", "352x288", -1, 12200,
         8000, 1, "h263", "", false},
        {0, 2, "Mobile H263 Economy Quality  (H263, 10fps, 128x96;  AMR)", "10", "128x96", -1,
         12200, 8000, 1, "h263", "", false},
        {1, 1, "Standard Quality  (MPEG4, 25fps, 512x384;  MP3)", "25", "512x384", 1300000, 128000,
         44100, 2, "msmpeg4v2", "libmp3lame", false},
        {2, 2, "iPod Touch Standard Quality  (H264, 24fps, 480x320, 1.3MBit;  AAC - 128KBit)", "24",
         "480x320", 1300000, 128000, 44100, 2, "mpeg4", "aac", false},
        {2, 13, "Mobile MP4 Economy Quality  (MPEG4, 10fps, 128x96, 119KBit;  AAC - 64KBit)", "10",
         "128x96", 119000, 64000, 44100, 2, "mpeg4", "aac", false},
        {3, 3, "Economy Quality  (MP3, 96KBit, 22050Hz, STEREO)", "", "", -1, 96000, 22050, 2, "",
         "libmp3lame", true},
    };
    for (const Case& c : cases) {
        const rPreset* p = FindPreset(c.Format, c.Preset);
        // The test stops at the first preset not found, because p is dereferenced on the lines
        // after.
        ASSERT_NE(p, nullptr) << c.Text;
        EXPECT_EQ(p->Text, c.Text);
        EXPECT_EQ(p->FrameRate, c.FrameRate) << c.Text;
        EXPECT_EQ(p->FrameSize, c.FrameSize) << c.Text;
        EXPECT_EQ(p->VideoBitrate, c.VideoBitrate) << c.Text;
        EXPECT_EQ(p->AudioBitrate, c.AudioBitrate) << c.Text;
        EXPECT_EQ(p->AudioSampleRate, c.AudioSampleRate) << c.Text;
        EXPECT_EQ(p->AudioChannels, c.AudioChannels) << c.Text;
        EXPECT_EQ(p->VideoCodec, c.VideoCodec) << c.Text;
        EXPECT_EQ(p->AudioCodec, c.AudioCodec) << c.Text;
        EXPECT_EQ(p->VideoDisable, c.VideoDisable) << c.Text;
    }
}

// Rules that hold for a whole table, so that a row typed wrongly stands out.
TEST(FormatPresets, TableWideRules) {
    auto formats = OutputFormats();
    for (const rOutputFormat& format : formats)
        for (const rPreset& p : format.Presets) {
            // Taken together, this check and the next allow exactly two blanks before the
            // parenthesis: "  (" must be present, and any run of three blanks is refused.
            EXPECT_NE(p.Text.find("  ("), std::string_view::npos) << p.Text;
            EXPECT_EQ(p.Text.find("   "), std::string_view::npos) << p.Text;
            // Audio-only rows have no video part, so they need no ";  " between video and audio,
            // as in "Economy Quality  (MP3, 96KBit, 22050Hz, STEREO)".
            if (!p.VideoDisable) {
                EXPECT_NE(p.Text.find(";  "), std::string_view::npos) << p.Text;
            }
        }
    for (const rPreset& p : formats[2].Presets) { // also the presets labelled H264
        EXPECT_EQ(p.VideoCodec, "mpeg4") << p.Text;
        EXPECT_EQ(p.AudioCodec, "aac") << p.Text;
    }
    // The 3GP rows leave the audio codec empty, even though their texts say AMR.
    for (const rPreset& p : formats[0].Presets)
        EXPECT_TRUE(p.AudioCodec.empty()) << p.Text;
    for (const rPreset& p : formats[3].Presets) {
        EXPECT_TRUE(p.VideoDisable);
        EXPECT_TRUE(p.FrameRate.empty() && p.FrameSize.empty() && p.VideoCodec.empty());
    }
}

// The limits follow from the tables: there are 4 formats, 3GP has 3 presets and MP4 has 14, so
// index 13 of format 2 is the last valid one and 14 is the first out of range.
TEST(FormatPresets, IndexesOutsideTables) {
    EXPECT_EQ(FindPreset(-1, 0), nullptr);
    EXPECT_EQ(FindPreset(4, 0), nullptr);
    EXPECT_EQ(FindPreset(0, 3), nullptr);
    EXPECT_EQ(FindPreset(2, 14), nullptr);
    EXPECT_EQ(FindPreset(2, -1), nullptr);
    EXPECT_NE(FindPreset(2, 13), nullptr);
}

// ".mp" counts as audio only because the test is a substring match against the stored list, and
// ".MP3" does not because letter case must match.
TEST(FormatPresets, AudioOnlyExtensions) {
    struct Case {
        const char* Extension;
        bool AudioOnly;
    } cases[] = {
        {".mp3", true},  {".wav", true},  {".aac", true},  {".3gp", false},
        {".avi", false}, {".mp4", false}, {".MP3", false}, // letter case as stored
        {".mp", true},                                     // a plain substring test
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAudioOnlyExtension(c.Extension), c.AudioOnly) << c.Extension;
}

// With true the 3GP audio codec is left empty; with false it is "aac".
TEST(FormatPresets, ThreeGPAudioCodecDependsOnAmrEncoder) {
    EXPECT_EQ(ThreeGPAudioCodec(true), "");
    EXPECT_EQ(ThreeGPAudioCodec(false), "aac");
}

} // namespace
} // namespace cw

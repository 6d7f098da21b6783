/*
 * Holds the fixed table of output formats and their quality presets as compile-time arrays, and
 * answers lookups into it. Each format row points at its own preset array through a span, and both
 * arrays live for the whole program, so the spans and string_views handed out stay valid. A
 * format's index is its position in kFormats, and a preset's index is its position in that
 * format's array. FormatExtension derives the file extension from a format's text, and the two
 * last helpers decide audio-only outputs and the 3GP audio encoder.
 */
#include "job/FormatPresets.h"

#include <array>

namespace cw {

namespace {

constexpr int kNotSet = -1;

// 3GP: H.263 video with AMR-like audio; the video bit rate is left to the transcoder.
constexpr rPreset ThreeGP(std::string_view text, std::string_view rate, std::string_view size) {
    // The braces fill rPreset in declaration order: text, rate, size, video bit rate, audio bit
    // rate, sample rate, channels, video codec, audio codec, video-disable. Reordering rPreset's
    // members silently shifts every preset. Here the audio codec is left empty so the job builder
    // fills it in through ThreeGPAudioCodec.
    return {text, rate, size, kNotSet, 12200, 8000, 1, "h263", "", false};
}

constexpr rPreset Avi(std::string_view text, std::string_view size) {
    // Every AVI preset shares 25 fps, the bit rates, the sample rate and the codecs, so the frame
    // size alone tells them apart.
    return {text, "25", size, 1300000, 128000, 44100, 2, "msmpeg4v2", "libmp3lame", false};
}

// The texts promise H.264, but every MP4 preset encodes MPEG-4 part 2. The libraries'
// own "aac" encoder stands in for libfaac, which today's builds no longer carry.
constexpr rPreset Mp4(std::string_view text, std::string_view rate, std::string_view size,
                      int32_t videoBitrate, int32_t audioBitrate) {
    return {text, rate, size, videoBitrate, audioBitrate, 44100, 2, "mpeg4", "aac", false};
}

constexpr rPreset Mp3(std::string_view text, int32_t audioBitrate, int32_t sampleRate) {
    // Frame rate, size and video codec stay empty and VideoDisable is true, so these presets write
    // no video stream.
    return {text, "", "", kNotSet, audioBitrate, sampleRate, 2, "", "libmp3lame", true};
}

// The texts are the exact combo items: two blanks before the parenthesis and after
// the semicolon.
constexpr std::array kThreeGPPresets{
    ThreeGP("Mobile H263 High Quality  (H263, 15fps, 352x288;  AMR)", "15", "352x288"),
    ThreeGP("Mobile H263 Standard Quality  (H263, 12fps, 176x144;  AMR)", "12", "176x144"),
    ThreeGP("Mobile H263 Economy Quality  (H263, 10fps, 128x96;  AMR)", "10", "128x96"),
};

constexpr std::array kAviPresets{
    Avi("High Quality  (MPEG4, 25fps, 720x540;  MP3)", "720x540"),
    Avi("Standard Quality  (MPEG4, 25fps, 512x384;  MP3)", "512x384"),
    Avi("Economy Quality  (MPEG4, 25fps, 320x240;  MP3)", "320x240"),
};

constexpr std::array kMp4Presets{
    Mp4("iPod Highest Quality  (H264, 30fps, 640x480, 2.5MBit;  AAC - 160KBit)", "30", "640x480",
        2500000, 160000),
    Mp4("iPod Touch High Quality  (H264, 30fps, 480x320, 2.5MBit;  AAC - 160KBit)", "30", "480x320",
        2500000, 160000),
    Mp4("iPod Touch Standard Quality  (H264, 24fps, 480x320, 1.3MBit;  AAC - 128KBit)", "24",
        "480x320", 1300000, 128000),
    Mp4("iPod Touch Economy Quality  (H264, 15fps, 320x240, 0.5MBit;  AAC - 128KBit)", "15",
        "320x240", 500000, 128000),
    Mp4("iPod Classic High Quality  (H264, 30fps, 320x240, 2.5MBit;  AAC - 160KBit)", "30",
        "320x240", 2500000, 160000),
    Mp4("iPod Classic Standard Quality  (H264, 24fps, 320x240, 1MBit;  AAC - 128KBit)", "24",
        "320x240", 1000000, 128000),
    Mp4("iPod Classic Economy Quality  (H264, 15fps, 320x240, 0.5MBit;  AAC - 128KBit)", "15",
        "320x240", 500000, 128000),
    Mp4("iPod Nano High Quality  (H264, 30fps, 320x240, 2.5MBit;  AAC - 160KBit)", "30", "320x240",
        2500000, 160000),
    Mp4("iPod Nano Standard Quality  (H264, 24fps, 320x240, 1MBit;  AAC - 128KBit)", "24",
        "320x240", 1000000, 128000),
    Mp4("iPod Nano Economy Quality  (H264, 15fps, 320x240, 0.5MBit;  AAC - 128KBit)", "15",
        "320x240", 500000, 128000),
    Mp4("Mobile MP4 High Quality  (MPEG4, 15fps, 320x240, 600KBit;  AAC - 192KBit)", "15",
        "320x240", 600000, 192000),
    Mp4("Mobile MP4 Standard Quality  (MPEG4, 15fps, 176x144, 256KBit;  AAC - 128KBit)", "15",
        "176x144", 256000, 128000),
    Mp4("Mobile MP4 Balanced Quality  (MPEG4, 12fps, 176x144, 146KBit;  AAC - 96KBit)", "12",
        "176x144", 146000, 96000),
    Mp4("Mobile MP4 Economy Quality  (MPEG4, 10fps, 128x96, 119KBit;  AAC - 64KBit)", "10",
        "128x96", 119000, 64000),
};

constexpr std::array kMp3Presets{
    Mp3("High Quality  (MP3, 256KBit, 48000Hz, STEREO)", 256000, 48000),
    Mp3("Optimal Quality  (MP3, 192KBit, 48000Hz, STEREO)", 192000, 48000),
    Mp3("Standard Quality  (MP3, 128KBit, 44100Hz, STEREO)", 128000, 44100),
    Mp3("Economy Quality  (MP3, 96KBit, 22050Hz, STEREO)", 96000, 22050),
};

// DefaultPreset indexes the format's own array. 1 picks the 3GP and AVI Standard Quality items,
// and 2 picks MP4's iPod Touch Standard Quality and MP3's Standard Quality. Reordering this array
// changes what every stored format index means, including the "0".."3" texts FindFormat accepts.
constexpr std::array kFormats{
    rOutputFormat{"3GP Video", kThreeGPPresets, 1},
    rOutputFormat{"AVI Video", kAviPresets, 1},
    rOutputFormat{"MP4 Video", kMp4Presets, 2},
    rOutputFormat{"MP3 Audio Only", kMp3Presets, 2},
};

} // namespace

std::span<const rOutputFormat> OutputFormats() {
    return kFormats;
}

const rPreset* FindPreset(int formatIndex, int presetIndex) {
    // Both indices are range-checked, so a pair outside the table yields nullptr instead of
    // reading past an array. For example, FindPreset(3, 4) fails because the MP3 array holds
    // indices 0 to 3.
    if (formatIndex < 0 || static_cast<size_t>(formatIndex) >= kFormats.size())
        return nullptr;
    std::span<const rPreset> presets = kFormats[static_cast<size_t>(formatIndex)].Presets;
    if (presetIndex < 0 || static_cast<size_t>(presetIndex) >= presets.size())
        return nullptr;
    return &presets[static_cast<size_t>(presetIndex)];
}

std::string FormatExtension(std::string_view formatText) {
    std::string extension = ".";
    // Only ASCII A to Z are lowered and digits pass through, so "3GP Video" gives ".3gp" and "MP3
    // Audio Only" gives ".mp3". A text shorter than three characters yields all of it after the
    // dot.
    for (char c : formatText.substr(0, 3))
        extension += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return extension;
}

bool IsAudioOnlyExtension(std::string_view extension) {
    // For example, ".wav" is found in the list and ".avi" is not.
    return !extension.empty() && kAudioOnlyExtensions.find(extension) != std::string_view::npos;
}

std::string ThreeGPAudioCodec(bool amrNbEncoderAvailable) {
    return amrNbEncoderAvailable ? std::string() : std::string("aac");
}

} // namespace cw

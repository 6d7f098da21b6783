#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The output formats a front end offers and each format's fixed quality presets.
// The values are what a job writes into its output record; -1 and the empty text mean
// "not set", so the transcoder's own default decides.
namespace cw {

struct rPreset {
    std::string_view Text; // the item as the user sees it
    std::string_view FrameRate;
    std::string_view FrameSize;
    int32_t VideoBitrate;
    int32_t AudioBitrate;
    int32_t AudioSampleRate;
    int32_t AudioChannels;
    std::string_view VideoCodec;
    std::string_view AudioCodec; // empty for 3GP: see ThreeGPAudioCodec
    bool VideoDisable;
};

struct rOutputFormat {
    std::string_view Text;
    std::span<const rPreset> Presets;
    int DefaultPreset; // selected whenever the format is chosen
};

// The formats in the order they are offered; index 0 is selected at start.
std::span<const rOutputFormat> OutputFormats();

// The preset, or nullptr when either index is outside its table (such a job then
// takes none of the per-preset values).
const rPreset* FindPreset(int formatIndex, int presetIndex);

// "." + the first three characters of the format's text, lower-cased: ".3gp", ".avi" ...
std::string FormatExtension(std::string_view formatText);

// Extensions whose jobs carry no video.
inline constexpr std::string_view kAudioOnlyExtensions = ".aac.ac3.mp2.mp3.wav.wma";

// True when extension occurs anywhere in kAudioOnlyExtensions (a plain, case-sensitive
// substring test); an empty extension is not audio-only.
bool IsAudioOnlyExtension(std::string_view extension);

// The audio encoder of the 3GP presets. They are meant to carry AMR-NB, which the
// container picks by itself when the audio codec is left empty; libraries built without
// an AMR-NB encoder would fail the conversion, so they get "aac" instead (still mono,
// 8000 Hz, 12200 bit/s, as in the table).
std::string ThreeGPAudioCodec(bool amrNbEncoderAvailable);

} // namespace cw

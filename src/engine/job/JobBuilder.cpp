#include "job/JobBuilder.h"

#include "job/FormatPresets.h"
#include "loader/AVCodecStubs.h"
#include "loader/FFmpegLoader.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace cw {

namespace {

// Appends lines to an ExtraOptions text, one option per line.
void AppendOptionLines(std::string& text, const std::string& lines) {
    if (lines.empty())
        return;
    if (!text.empty())
        text += '\n';
    text += lines;
}

// The trim start goes into the millisecond field when it fits; a longer one (more than
// 24 days) would wrap there, so it takes the microsecond field instead.
void SetInputStart(TInputOptions& input, int64_t trimStartMs) {
    if (trimStartMs <= 0)
        return;
    if (trimStartMs <= std::numeric_limits<int32_t>::max()) {
        input.StartMs = static_cast<int32_t>(trimStartMs);
        return;
    }
    constexpr int64_t kMaxMs = std::numeric_limits<int64_t>::max() / 1000;
    input.StartUs = std::min(trimStartMs, kMaxMs) * 1000;
}

void ApplyTags(const rInputStreamInfo& file, TStreamInfo& info) {
    info.Track = file.Track;
    info.Year = file.Year;
    info.Title = file.Title;
    info.Author = file.Artist;
    info.Album = file.Album;
    info.Comment = file.Comment;
}

void ApplyPreset(const rPreset& preset, TOutputOptions& output) {
    output.VideoCodec = preset.VideoCodec;
    output.AudioCodec = preset.AudioCodec;
    output.VideoDisable = preset.VideoDisable;
    output.FrameRate = preset.FrameRate;
    output.FrameSize = preset.FrameSize;
    output.VideoBitrate = preset.VideoBitrate;
    output.AudioBitrate = preset.AudioBitrate;
    output.AudioSampleRate = preset.AudioSampleRate;
    output.AudioChannels = preset.AudioChannels;
}

// The fields every preset of the format has in common: what a job with a preset index
// outside the table still takes. A field whose value differs between presets is what the
// presets are chosen by, so it stays not set.
void ApplyFormatCommonFields(const rOutputFormat& format, TOutputOptions& output) {
    const auto presets = format.Presets;
    if (presets.empty())
        return;
    const rPreset& first = presets.front();
    auto shared = [&](auto field) {
        return std::all_of(presets.begin(), presets.end(),
                           [&](const rPreset& p) { return p.*field == first.*field; });
    };
    if (shared(&rPreset::VideoCodec))
        output.VideoCodec = first.VideoCodec;
    if (shared(&rPreset::AudioCodec))
        output.AudioCodec = first.AudioCodec;
    if (shared(&rPreset::VideoDisable))
        output.VideoDisable = first.VideoDisable;
    if (shared(&rPreset::FrameRate))
        output.FrameRate = first.FrameRate;
    if (shared(&rPreset::FrameSize))
        output.FrameSize = first.FrameSize;
    if (shared(&rPreset::VideoBitrate))
        output.VideoBitrate = first.VideoBitrate;
    if (shared(&rPreset::AudioBitrate))
        output.AudioBitrate = first.AudioBitrate;
    if (shared(&rPreset::AudioSampleRate))
        output.AudioSampleRate = first.AudioSampleRate;
    if (shared(&rPreset::AudioChannels))
        output.AudioChannels = first.AudioChannels;
}

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

int SelectFormat(int formatIndex, rNameFormat& naming) {
    const auto formats = OutputFormats();
    if (formatIndex < 0 || formatIndex >= static_cast<int>(formats.size()))
        return -1;
    const rOutputFormat& format = formats[formatIndex];
    naming.Extension = FormatExtension(format.Text);
    naming.Pattern = ReplaceExtension(naming.Pattern, naming.Extension);
    return format.DefaultPreset;
}

int FindFormat(const std::string& text) {
    const auto formats = OutputFormats();
    for (size_t i = 0; i < formats.size(); ++i) {
        if (text == formats[i].Text || text == std::to_string(i))
            return static_cast<int>(i);
    }
    return -1;
}

rConversionJob BuildJob(const rInputStreamInfo& file, const rJobChoice& choice) {
    const auto formats = OutputFormats();
    if (choice.FormatIndex < 0 || choice.FormatIndex >= static_cast<int>(formats.size()))
        throw std::out_of_range("format index " + std::to_string(choice.FormatIndex));
    const rOutputFormat& format = formats[choice.FormatIndex];

    rConversionJob job;
    rNameFormat naming = choice.Naming;
    job.OutputFolder =
        WithTrailingSlash(EffectiveOutputFolder(naming.OutputFolder, choice.DefaultFolder));
    naming.OutputFolder = job.OutputFolder;
    job.OutputPath = job.OutputFolder + PatternOutputName(naming, file.FileName);

    InitInputOptions(job.Input);
    job.Input.FileName = file.FileName;
    // Audio-only jobs switch video off while the input is opened, so video streams are
    // never decoded.
    if (IsAudioOnlyExtension(naming.Extension))
        job.Input.ExtraOptions = "vn=1";
    SetInputStart(job.Input, file.TrimStart);
    AppendOptionLines(job.Input.ExtraOptions, choice.ExtraInputOptions);

    TOutputOptions& output = job.Output;
    InitOutputOptions(output);
    output.DurationMs = file.TrimLength;
    ApplyTags(file, output.Info);
    output.TargetNorm = 0;
    output.SubtitleDisable = true;
    if (const rPreset* preset = FindPreset(choice.FormatIndex, choice.PresetIndex))
        ApplyPreset(*preset, output);
    else
        ApplyFormatCommonFields(format, output);
    // The 3GP presets leave the audio encoder to the container (AMR-NB); without such an
    // encoder in the libraries that would fail every conversion.
    if (FormatExtension(format.Text) == ".3gp" && output.AudioCodec.empty())
        output.AudioCodec = ThreeGPAudioCodec(choice.AmrNbEncoderAvailable);
    AppendOptionLines(output.ExtraOptions, choice.ExtraOutputOptions);
    return job;
}

bool AmrNbEncoderAvailable() {
    if (!FFmpegLoader().LibLoaded(TLibraryId::libAVCodec))
        return false;
    return AVCodecStubs.avcodec_find_encoder(AV_CODEC_ID_AMR_NB) != nullptr;
}

} // namespace cw

// Turning the job records into transcoder settings. The order matters and is part of the
// contract: ExtraOptions' plain lines come before the fields so that a field wins over a line
// of the same meaning, presets come after the fields so that they refine the chosen codec,
// and new-stream lines wait until the output exists.
#include "converter/FFmpegTask.h"

namespace cw {
namespace {

// Fields whose not-set value is -1 (or any value at or below 0) are skipped by these guards.
bool Positive(int64_t value) {
    // Zero also counts as not set here, so a PacketSize of 0 leaves the setting alone; NotNegative
    // lets 0 through, which the volume, crop and pad fields and ProgramId rely on.
    return value > 0;
}
bool NotNegative(int64_t value) {
    return value >= 0;
}

} // namespace

// Each call rereads the whole text and keeps only the lines whose name OptionLinePass puts in this
// pass. The same ExtraOptions can therefore be handed over once per pass, and each line is applied
// only in the pass its name belongs to.
void TFFmpeg::ApplyOptionLines(const std::string& text, TOptionPass pass) {
    for (const TOptionLine& line : SplitOptionLines(text))
        if (OptionLinePass(line.Name) == pass)
            SetOption(line.Name, line.Value);
}

void TFFmpeg::ApplyInputOptions(TInputOptions& options, const std::string& fileName) {
    // Written back into the caller's record, which is why it is taken by non-const reference; the
    // stored copy below then carries the name too.
    if (options.FileName.empty())
        options.FileName = fileName;
    InputOptions_ = options;
    ApplyOptionLines(options.ExtraOptions, TOptionPass::PlainPass);
    SetInputFormat(options.Format);
    // Both start fields may be set, and StartUs wins because it is applied last. For example,
    // StartMs 2000 first sets 2,000,000 µs, then StartUs 1500000 replaces it with 1.5 s.
    if (Positive(options.StartMs))
        SetStartTime(int64_t(options.StartMs) * 1000);
    if (Positive(options.StartUs))
        SetStartTime(options.StartUs);
    // Program 0 is a real id, so only negative values mean not set.
    if (NotNegative(options.ProgramId))
        SetProgramId(options.ProgramId);
}

void TFFmpeg::ApplyOutputOptions(TOutputOptions& options, const std::string& fileName) {
    if (options.FileName.empty())
        options.FileName = fileName;
    OutputOptions_ = options;
    // A named target is applied before the plain lines and the fields, so everything those set
    // comes after it.
    if (const std::string target = TargetName(options.Target); !target.empty())
        ApplyTarget(target, TargetNormName(options.TargetNorm),
                    DefaultNormName(options.DefaultNorm));
    ApplyOptionLines(options.ExtraOptions, TOptionPass::PlainPass);
    ApplyContainerFields(options);
    ApplyAudioFields(options);
    ApplyVideoFields(options);
    ApplySubtitleAndTimeFields(options);
    ApplyInfoFields(options.Info);
    ApplyOptionLines(options.ExtraOptions, TOptionPass::PresetPass);
    ApplyHookMode(options);
}

void TFFmpeg::ApplyContainerFields(const TOutputOptions& options) {
    SetOutputFormat(options.Format);
    if (Positive(options.PacketSize))
        SetLibraryOptionInt("packetsize", options.PacketSize);
    if (Positive(options.MuxRate))
        SetLibraryOptionInt("muxrate", options.MuxRate);
    if (options.MuxDelay > 0)
        SetMuxMaxDelay(options.MuxDelay);
    if (options.MuxPreload > 0)
        SetMuxPreload(options.MuxPreload);
}

void TFFmpeg::ApplyAudioFields(const TOutputOptions& options) {
    if (!options.AudioCodec.empty())
        SetOption("acodec", options.AudioCodec);
    ApplyPreset("apre", options.AudioPreset); // an empty name applies nothing
    SetAudioDisable(options.AudioDisable);
    // A volume of 0 is passed on; only a negative value is skipped.
    if (NotNegative(options.AudioVolume))
        SetAudioVolume(options.AudioVolume);
    if (Positive(options.AudioChannels))
        SetAudioChannels(options.AudioChannels);
    if (Positive(options.AudioSampleRate))
        SetAudioSampleRate(options.AudioSampleRate);
    if (Positive(options.AudioBitrate))
        SetLibraryOptionInt("ab", options.AudioBitrate);
    if (Positive(options.AudioBitrateTolerance))
        SetLibraryOptionInt("abt", options.AudioBitrateTolerance);
    SetAudioLanguage(options.AudioLanguage);
    SetAudioSyncMethod(options.AudioSync);
    if (!options.AudioTag.empty())
        SetOption("atag", options.AudioTag);
}

void TFFmpeg::ApplyVideoFields(const TOutputOptions& options) {
    if (!options.VideoCodec.empty())
        SetOption("vcodec", options.VideoCodec);
    ApplyPreset("vpre", options.VideoPreset);
    SetVideoDisable(options.VideoDisable);
    // The entries hold references into options, which stays alive for the whole loop; an empty
    // string leaves that option unset.
    const struct {
        const char* Name;
        const std::string& Value;
    } geometry[] = {
        {"r", options.FrameRate}, {"s", options.FrameSize}, {"aspect", options.AspectRatio}};
    for (const auto& [name, value] : geometry)
        if (!value.empty())
            SetOption(name, value);

    using TSizeSetter = void (TCustomFFmpeg::*)(int32_t);
    // Each entry pairs a setter of the base transcoder with its field, called through the member
    // pointer. Because 0 passes NotNegative, an edge of 0 is set explicitly, while -1 leaves the
    // edge untouched.
    const struct {
        TSizeSetter Setter;
        int32_t Value;
    } edges[] = {
        {&TCustomFFmpeg::SetCropTop, options.CropTop},
        {&TCustomFFmpeg::SetCropBottom, options.CropBottom},
        {&TCustomFFmpeg::SetCropLeft, options.CropLeft},
        {&TCustomFFmpeg::SetCropRight, options.CropRight},
        {&TCustomFFmpeg::SetPadTop, options.PadTop},
        {&TCustomFFmpeg::SetPadBottom, options.PadBottom},
        {&TCustomFFmpeg::SetPadLeft, options.PadLeft},
        {&TCustomFFmpeg::SetPadRight, options.PadRight},
    };
    for (const auto& [setter, value] : edges)
        if (NotNegative(value))
            (this->*setter)(value);
    // Unlike the other fields, the pad colour has no not-set guard and is set on every call.
    SetPadColor(ResolveColor(options.PadColor));

    const struct {
        const char* Name;
        int32_t Value;
    } rates[] = {{"gop", options.GopSize},
                 {"vb", options.VideoBitrate},
                 {"maxrate", options.VideoMaxRate},
                 {"minrate", options.VideoMinRate},
                 {"bt", options.VideoBitrateTolerance},
                 {"bufsize", options.VideoBufferSize}};
    // A 0 or -1 in any of these rates leaves the library's own value in place.
    for (const auto& [name, value] : rates)
        if (Positive(value))
            SetLibraryOptionInt(name, value);
    SetVideoSyncMethod(options.VideoSync);
    if (!options.VideoTag.empty())
        SetOption("vtag", options.VideoTag);
    if (!options.VideoFilters.empty())
        SetOption("vfilters", options.VideoFilters);
}

void TFFmpeg::ApplySubtitleAndTimeFields(const TOutputOptions& options) {
    if (!options.SubtitleCodec.empty())
        SetOption("scodec", options.SubtitleCodec);
    ApplyPreset("spre", options.SubtitlePreset);
    SetSubtitleDisable(options.SubtitleDisable);
    SetSubtitleLanguage(options.SubtitleLanguage);
    SetCopyTimestamps(options.CopyTimestamps);
    // Same rule as for the input: StartUs overrides StartMs when both are positive, and DurationUs
    // likewise overrides DurationMs.
    if (Positive(options.StartMs))
        SetStartTime(int64_t(options.StartMs) * 1000);
    if (Positive(options.StartUs))
        SetStartTime(options.StartUs);
    // The setters also note the expected output length that progress reports pass on.
    if (Positive(options.DurationMs))
        SetRecordingTimeMs(options.DurationMs);
    if (Positive(options.DurationUs))
        SetRecordingTime(options.DurationUs);
}

void TFFmpeg::ApplyInfoFields(const TStreamInfo& info) {
    // A Timestamp of exactly 0.0 asks for the current time. A positive one is a local date-time,
    // converted to Unix seconds. A negative one sets nothing.
    if (info.Timestamp == 0.0)
        SetOption("timestamp", "now");
    else if (info.Timestamp > 0.0)
        Options_.RecordingTimestamp = LocalDateTimeToUnixSeconds(info.Timestamp);
    // Year and track are written only when positive and are turned into decimal text, so a Year of
    // 2010 becomes the string "2010".
    if (Positive(info.Year))
        AddMetadata("year", std::to_string(info.Year));
    if (Positive(info.Track))
        AddMetadata("track", std::to_string(info.Track));
    const struct {
        const char* Key;
        const std::string& Value;
    } tags[] = {{"title", info.Title},     {"author", info.Author}, {"copyright", info.Copyright},
                {"comment", info.Comment}, {"album", info.Album},   {"genre", info.Genre}};
    for (const auto& [key, value] : tags)
        if (!value.empty())
            AddMetadata(key, value);
}

// Only one gate applies; the component routes the matching notification afterwards.
void TFFmpeg::ApplyHookMode(const TOutputOptions& options) {
    // Ranges from an earlier call are cleared first, so a Custom or Before mode never keeps stale
    // ranges.
    SetHookRanges({});
    // When both flags are set, CustomHook takes precedence and BeforeHook is ignored.
    if (options.CustomHook) {
        HookMode_ = THookMode::Custom;
    } else if (options.BeforeHook) {
        HookMode_ = THookMode::Before;
    } else {
        HookMode_ = THookMode::Ranges;
        // Only this branch parses the range text; the two hook modes ignore HookRanges.
        SetHookRanges(ParseHookRanges(options.HookRanges));
    }
}

} // namespace cw

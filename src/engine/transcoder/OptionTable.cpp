// SetOption: the table of option names and the generic handlers for plain values.
#include "transcoder/CustomFFmpeg.h"

#include "log/FFmpegLogger.h"
#include "util/ValueText.h"

#include <algorithm>
#include <cstring>

namespace cw {

// Each of these handlers is instantiated with a pointer to a TOptionState member and assigns
// through Options_.*Field, ignoring the option name. If the parser throws, the assignment never
// happens and the field keeps its earlier value.
template <auto Field> void TCustomFFmpeg::IntOption(const std::string&, const std::string& value) {
    Options_.*Field = ParseIntText(value);
}

template <auto Field>
void TCustomFFmpeg::Int64Option(const std::string&, const std::string& value) {
    // The 64-bit parser keeps the full range of fields such as FileSizeLimit, which is a byte
    // count.
    Options_.*Field = ParseInt64Text(value);
}

template <auto Field>
void TCustomFFmpeg::FloatOption(const std::string&, const std::string& value) {
    // The parsed double is narrowed to float, the type of the float fields this is used for.
    Options_.*Field = static_cast<float>(ParseFloatText(value));
}

template <auto Field> void TCustomFFmpeg::FlagOption(const std::string&, const std::string& value) {
    Options_.*Field = ParseFlagText(value);
}

template <auto Field> void TCustomFFmpeg::TextOption(const std::string&, const std::string& value) {
    // Stores the text as given, an empty value included.
    Options_.*Field = value;
}

// The value is not read: this handler can only switch the flag on, whereas FlagOption stores
// whatever ParseFlagText returns.
template <auto Field> void TCustomFFmpeg::SetTrueOption(const std::string&, const std::string&) {
    Options_.*Field = true;
}

// Pad sizes: negative values are ignored.
template <auto Field> void TCustomFFmpeg::PadOption(const std::string&, const std::string& value) {
    int32_t size = ParseIntText(value);
    // A negative size leaves whatever an earlier pad option or the default of 0 set.
    if (size >= 0)
        Options_.*Field = size;
}

template <int MediaType>
void TCustomFFmpeg::FrameLimitOption(const std::string&, const std::string& value) {
    // MediaType indexes MaxFrames directly. This relies on AVMEDIA_TYPE_VIDEO, AUDIO, DATA and
    // SUBTITLE being 0 to 3, the order given in the array's own comment.
    Options_.MaxFrames[MediaType] = ParseIntText(value);
}

// Options of the command-line tool that mean nothing to an object.
void TCustomFFmpeg::IgnoredOption(const std::string& name, const std::string&) {
    // Only logs at info level and changes no state, so repeating such an option has no effect.
    Log(this, llInfo, "Do nothing: option - " + name);
}

void TCustomFFmpeg::NotImplementedOption(const std::string& name, const std::string&) {
    // Throws FFmpegException naming the option, so the option is rejected rather than skipped.
    throw FFmpegException("TODO: option - " + name);
}

const std::vector<TCustomFFmpeg::TOptionRow>& TCustomFFmpeg::OptionTable() {
    using S = TOptionState;
    using F = TCustomFFmpeg;
    // A function-local static builds the table once, on the first call; C++ makes that
    // initialisation thread-safe, and every later call returns the same vector. Several names
    // share one handler, such as the crop sides, codec names and bit rates. That handler receives
    // the name from SetOption, which lets it tell them apart.
    static const std::vector<TOptionRow> table = {
        {"L", &F::IgnoredOption},
        {"h", &F::IgnoredOption},
        {"version", &F::IgnoredOption},
        {"formats", &F::IgnoredOption},
        {"f", &F::FormatOption},
        {"i", &F::IgnoredOption},
        {"y", &F::IgnoredOption},
        {"map", &F::StreamMapOption},
        {"map_meta_data", &F::MetaDataMapOption},
        {"t", &F::RecordingTimeOption},
        {"fs", &F::Int64Option<&S::FileSizeLimit>},
        {"ss", &F::StartTimeOption},
        {"itsoffset", &F::InputTsOffsetOption},
        {"itsscale", &F::TsScaleOption},
        {"timestamp", &F::TimestampOption},
        {"metadata", &F::MetadataOption},
        {"dframes", &F::FrameLimitOption<AVMEDIA_TYPE_DATA>},
        {"benchmark", &F::IgnoredOption},
        {"dump", &F::FlagOption<&S::PacketDump>},
        {"hex", &F::FlagOption<&S::HexDump>},
        {"re", &F::FlagOption<&S::RateEmulation>},
        {"loop_input", &F::FlagOption<&S::LoopInput>},
        {"loop_output", &F::IntOption<&S::LoopOutput>},
        {"v", &F::IntOption<&S::Verbosity>},
        {"loglevel", &F::LogLevelOption},
        {"target", &F::TargetOption},
        {"threads", &F::NotImplementedOption},
        {"vsync", &F::IntOption<&S::VideoSyncMethod>},
        {"async", &F::IntOption<&S::AudioSyncMethod>},
        {"adrift_threshold", &F::FloatOption<&S::AudioDriftThreshold>},
        {"vglobal", &F::IntOption<&S::VideoGlobalHeader>},
        {"copyts", &F::SetTrueOption<&S::CopyTimestamps>},
        {"shortest", &F::FlagOption<&S::Shortest>},
        {"dts_delta_threshold", &F::FloatOption<&S::DtsDeltaThreshold>},
        {"programid", &F::IntOption<&S::ProgramId>},
        {"xerror", &F::SetTrueOption<&S::ExitOnError>},
        {"copyinkf", &F::IntOption<&S::CopyInitialNonKeyFrames>},
        {"b", &F::BitRateOption},
        {"vb", &F::BitRateOption},
        {"vframes", &F::FrameLimitOption<AVMEDIA_TYPE_VIDEO>},
        {"r", &F::FrameRateOption},
        {"s", &F::FrameSizeOption},
        {"aspect", &F::AspectOption},
        {"pix_fmt", &F::PixelFormatOption},
        {"croptop", &F::CropOption},
        {"cropbottom", &F::CropOption},
        {"cropleft", &F::CropOption},
        {"cropright", &F::CropOption},
        {"padtop", &F::PadOption<&S::PadTop>},
        {"padbottom", &F::PadOption<&S::PadBottom>},
        {"padleft", &F::PadOption<&S::PadLeft>},
        {"padright", &F::PadOption<&S::PadRight>},
        {"padcolor", &F::PadColorOption},
        {"intra", &F::FlagOption<&S::IntraOnly>},
        {"vn", &F::FlagOption<&S::VideoDisable>},
        {"vdt", &F::IntOption<&S::VideoDiscard>},
        {"qscale", &F::QScaleOption},
        {"rc_override", &F::RateControlOverrideOption},
        {"vcodec", &F::CodecNameOption},
        {"me_threshold", &F::IntOption<&S::MeThreshold>},
        {"sameq", &F::FlagOption<&S::SameQuality>},
        {"pass", &F::PassOption},
        {"passlogfile", &F::TextOption<&S::PassLogFilePrefix>},
        {"deinterlace", &F::FlagOption<&S::Deinterlace>},
        {"psnr", &F::FlagOption<&S::Psnr>},
        {"vstats", &F::VideoStatsOption},
        {"vstats_file", &F::VideoStatsFileOption},
        {"vhook", &F::FrameHookOption},
        {"vfilters", &F::VideoFiltersOption},
        {"intra_matrix", &F::MatrixOption},
        {"inter_matrix", &F::MatrixOption},
        {"top", &F::IntOption<&S::TopFieldFirst>},
        {"dc", &F::IntOption<&S::IntraDcPrecision>},
        {"vtag", &F::CodecTagOption},
        {"newvideo", &F::NewStreamOption},
        {"qphist", &F::FlagOption<&S::QpHistogram>},
        {"force_fps", &F::FlagOption<&S::ForceFps>},
        {"ab", &F::BitRateOption},
        {"aframes", &F::FrameLimitOption<AVMEDIA_TYPE_AUDIO>},
        {"aq", &F::FloatOption<&S::AudioQScale>},
        {"ar", &F::SampleRateOption},
        {"ac", &F::ChannelsOption},
        {"an", &F::FlagOption<&S::AudioDisable>},
        {"acodec", &F::CodecNameOption},
        {"atag", &F::CodecTagOption},
        {"vol", &F::IntOption<&S::AudioVolume>},
        {"newaudio", &F::NewStreamOption},
        {"alang", &F::TextOption<&S::AudioLanguage>},
        {"sample_fmt", &F::SampleFormatOption},
        {"sn", &F::FlagOption<&S::SubtitleDisable>},
        {"scodec", &F::CodecNameOption},
        {"newsubtitle", &F::NewStreamOption},
        {"slang", &F::TextOption<&S::SubtitleLanguage>},
        {"stag", &F::CodecTagOption},
        {"vc", &F::IntOption<&S::VideoChannel>},
        {"tvstd", &F::VideoStandardOption},
        {"isync", &F::FlagOption<&S::InputSync>},
        {"muxdelay", &F::FloatOption<&S::MuxMaxDelay>},
        {"muxpreload", &F::FloatOption<&S::MuxPreload>},
        {"absf", &F::BitstreamFilterOption},
        {"vbsf", &F::BitstreamFilterOption},
        {"sbsf", &F::BitstreamFilterOption},
        {"apre", &F::PresetOption},
        {"vpre", &F::PresetOption},
        {"spre", &F::PresetOption},
    };
    // Returned by reference; the static vector lives until program exit.
    return table;
}

// Copies the names in table order; library option names are not included.
std::vector<std::string> TCustomFFmpeg::OptionNames() {
    std::vector<std::string> names;
    for (const TOptionRow& row : OptionTable())
        names.emplace_back(row.Name);
    return names;
}

bool TCustomFFmpeg::IsKnownOption(const std::string& name) const {
    const auto& table = OptionTable();
    // The table is searched first. A library option name counts only once LibraryOptionsCreated_
    // is set, so before that any name missing from the table gives false.
    return std::any_of(table.begin(), table.end(),
                       [&](const TOptionRow& r) { return name == r.Name; }) ||
           (LibraryOptionsCreated_ && IsLibraryOptionName(LibraryOptions_, name));
}

void TCustomFFmpeg::SetOption(const std::string& name, const std::string& value) {
    const auto& table = OptionTable();
    // A linear scan in table order, in which the first row whose name matches wins.
    auto row = std::find_if(table.begin(), table.end(),
                            [&](const TOptionRow& r) { return name == r.Name; });
    if (row != table.end())
        (this->*(row->Handler))(name, value);
    else
        OfferLibraryOption(name, value); // an unknown name is dropped silently
}

} // namespace cw

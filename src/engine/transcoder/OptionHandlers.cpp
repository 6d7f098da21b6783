// The options whose values have rules of their own.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "transcoder/OptionParsers.h"
#include "util/EngineError.h"
#include "util/Format.h"
#include "util/PathUtils.h"
#include "util/ValueText.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace cw {

void TCustomFFmpeg::FormatOption(const std::string&, const std::string& value) {
    std::string name = value;
    if (name == "pgmyuv") {
        name = "image2";
        Options_.ImageCompatibility = true;
        Log(this, llInfo, "pgmyuv format is deprecated, use image2");
    }
    // Both are set before the check, so a failure leaves both at none.
    Options_.InputFormat = AVFormatStubs.av_find_input_format(name.c_str());
    Options_.OutputFormat = AVFormatStubs.av_guess_format(name.c_str(), nullptr, nullptr);
    if (Options_.InputFormat == nullptr && Options_.OutputFormat == nullptr)
        throw FFmpegException(Format("Unknown input or output format: %s", name.c_str()));
}

void TCustomFFmpeg::StreamMapOption(const std::string&, const std::string& value) {
    // The cap is checked before the push, so the list never grows past MaxStreamMaps; the value is
    // parsed only once there is room for it.
    if (Options_.StreamMaps.size() >= MaxStreamMaps)
        throw FFmpegException(Format("Too many stream maps (at most %d)", MaxStreamMaps));
    Options_.StreamMaps.push_back(ParseStreamMap(value));
}

void TCustomFFmpeg::MetaDataMapOption(const std::string&, const std::string& value) {
    if (Options_.MetaDataMaps.size() >= MaxMetaDataMaps)
        throw FFmpegException(Format("Too many meta-data maps (at most %d)", MaxMetaDataMaps));
    Options_.MetaDataMaps.push_back(ParseMetaDataMap(value));
}

// Zero and negative durations are ignored and leave any earlier limit in place. A positive one
// also becomes the total shown for progress, for example 90,000,000 µs gives 90,000 ms, which
// RegisterInput raises only when an input is longer.
void TCustomFFmpeg::RecordingTimeOption(const std::string& name, const std::string& value) {
    int64_t duration = ParseTime(name, value, true);
    if (duration <= 0)
        return;
    Options_.RecordingTime = duration;
    TotalDurationMs_ = static_cast<int32_t>(duration / 1000);
}

// RegisterInput adds this to the input's own start time, seeks there and resets it to 0, so each
// value applies only to the next input opened.
void TCustomFFmpeg::StartTimeOption(const std::string& name, const std::string& value) {
    Options_.StartTime = ParseTime(name, value, true);
}

// RegisterInput reads this into the time-stamp offset of the input it registers, after subtracting
// the seek position unless time stamps are copied.
void TCustomFFmpeg::InputTsOffsetOption(const std::string& name, const std::string& value) {
    Options_.InputTsOffset = ParseTime(name, value, true);
}

// The scale applies to the input that is opened next.
void TCustomFFmpeg::TsScaleOption(const std::string&, const std::string& value) {
    auto [stream, scale] = ParseTsScale(value);
    // The slot is the index the next input will get in InputFiles_. RegisterInput copies
    // InputTsScale at that same index, and OpenInput refuses a file once this many inputs exist.
    size_t nextInput = InputFiles_.size();
    if (nextInput >= MaxInputFiles)
        throw FFmpegException(Format("Too many input files (at most %d)", MaxInputFiles));
    Options_.InputTsScale[nextInput][size_t(stream)] = scale;
}

void TCustomFFmpeg::TimestampOption(const std::string& name, const std::string& value) {
    // The value is kept in whole seconds: 3,500,000 µs is 3.5 s and becomes 4, while 2,500,000 µs
    // becomes 2.
    int64_t microseconds = ParseTime(name, value, false);
    // nearbyint rounds halves to even in the default rounding mode.
    Options_.RecordingTimestamp = static_cast<int64_t>(std::nearbyint(microseconds / 1e6));
}

void TCustomFFmpeg::MetadataOption(const std::string&, const std::string& value) {
    Metadata_.push_back(ParseMetadataPair(value));
}

void TCustomFFmpeg::LogLevelOption(const std::string&, const std::string& value) {
    DefaultLogger().SetLogLevelByName(value);
}

// "b", "vb", "ab": handed to the libraries; a value that looks like kbit/s is only warned of.
void TCustomFFmpeg::BitRateOption(const std::string& name, const std::string& value) {
    // OfferLibraryOption decides whether the value was taken; only then is the stored bit rate
    // read back to check its size.
    if (value.empty() || !OfferLibraryOption(name, value))
        return;
    // "ab" reads the audio codec context; "b" and "vb" both read the video one.
    AVCodecContext* context =
        LibraryOptions_.Codec[name[0] == 'a' ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO];
    int64_t bitRate = 0;
    // For example, "500" is 500 bits/s and draws the warning, while "500k" is 500,000 and does
    // not.
    if (AVUtilStubs.av_opt_get_int(context, "b", 0, &bitRate) >= 0 && bitRate < 1000)
        Log(this, llWarning,
            "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not "
            "kbits/s");
}

void TCustomFFmpeg::FrameRateOption(const std::string&, const std::string& value) {
    if (value.empty())
        return;
    // The library parses plain numbers such as "25", fractions such as "30000/1001", and its named
    // rates.
    if (AVUtilStubs.av_parse_video_rate(&Options_.FrameRate, value.c_str()) < 0)
        throw FFmpegException("Incorrect frame rate");
}

void TCustomFFmpeg::FrameSizeOption(const std::string&, const std::string& value) {
    if (value.empty())
        return;
    int width = 0, height = 0;
    // Accepts "WxH" text such as "640x480" or the library's size abbreviations; 641x480 is then
    // refused as odd.
    if (AVUtilStubs.av_parse_video_size(&width, &height, value.c_str()) < 0)
        throw FFmpegException("Incorrect frame size");
    Options_.FrameWidth = width;
    Options_.FrameHeight = height;
    if (width % 2 != 0 || height % 2 != 0)
        throw FFmpegException("Frame size must be a multiple of 2");
}

void TCustomFFmpeg::AspectOption(const std::string&, const std::string& value) {
    if (!value.empty())
        Options_.FrameAspectRatio = ParseAspectRatio(value);
}

void TCustomFFmpeg::PixelFormatOption(const std::string& name, const std::string& value) {
    if (value == "list") {
        // The first slot, -1, makes the library write its header line before the entries from 0 up
        // to the last known pixel format.
        LogList(name, -1, AV_PIX_FMT_NB, true);
        return;
    }
    Options_.FramePixFmt = AVUtilStubs.av_get_pix_fmt(value.c_str());
    if (Options_.FramePixFmt == AV_PIX_FMT_NONE)
        throw FFmpegException(Format("Unknown pixel format requested: %s", value.c_str()));
}

void TCustomFFmpeg::SampleFormatOption(const std::string& name, const std::string& value) {
    if (value == "list") {
        LogList(name, -1, AV_SAMPLE_FMT_NB, false);
        return;
    }
    Options_.AudioSampleFmt = AVUtilStubs.av_get_sample_fmt(value.c_str());
}

// Logs the library's description line of every format from first up to count, one per line.
void TCustomFFmpeg::LogList(const std::string&, int first, int count, bool pixelFormats) {
    for (int format = first; format < count; ++format) {
        // A line longer than the buffer is cut to fit by the library call; the buffer starts
        // zeroed.
        char line[128] = {};
        if (pixelFormats)
            AVUtilStubs.av_get_pix_fmt_string(line, sizeof line, AVPixelFormat(format));
        else
            AVUtilStubs.av_get_sample_fmt_string(line, sizeof line, AVSampleFormat(format));
        Log(this, llInfo, TrimText(line));
    }
}

void TCustomFFmpeg::CropOption(const std::string& name, const std::string& value) {
    int32_t size = ParseIntText(value);
    if (name == "croptop")
        ApplyCrop(Options_.CropTop, size, true);
    else if (name == "cropbottom")
        ApplyCrop(Options_.CropBottom, size, true);
    else if (name == "cropleft")
        ApplyCrop(Options_.CropLeft, size, false);
    else
        ApplyCrop(Options_.CropRight, size, false);
}

// Cropping shrinks the frame size known now (the input's, or the last "s").
void TCustomFFmpeg::ApplyCrop(int32_t& crop, int32_t value, bool vertical) {
    // A negative crop is ignored and leaves both the crop and the frame size unchanged.
    if (value < 0)
        return;
    int32_t& extent = vertical ? Options_.FrameHeight : Options_.FrameWidth;
    // For example, with a height of 480, a croptop of 16 stores 16 and leaves 464; a value of 480
    // or more is refused. Each crop shrinks the size left by the earlier ones.
    if (value >= extent)
        throw FFmpegException(std::string(vertical ? "Vertical" : "Horizontal") +
                              " crop dimensions are outside the range of the original image.\n"
                              "Remember to crop first and scale second.");
    crop = value;
    extent -= value;
}

void TCustomFFmpeg::PadColorOption(const std::string&, const std::string& value) {
    Options_.PadColor = PadColorFromRgb(static_cast<uint32_t>(ParseIntText(value)));
}

void TCustomFFmpeg::QScaleOption(const std::string&, const std::string& value) {
    double scale = ParseFloatText(value);
    // The accepted range is above 0 and up to 255 inclusive: 0 is refused and 255 is accepted.
    if (scale <= 0 || scale > 255)
        throw FFmpegException("qscale must be > 0.0 and <= 255");
    Options_.VideoQScale = static_cast<float>(scale);
}

void TCustomFFmpeg::CodecNameOption(const std::string& name, const std::string& value) {
    SetCodecName(name[0], value);
}

// kind: 'v', 'a' or 's'. "copy" asks for stream copy; a later name does not undo that
// until the stream is created.
void TCustomFFmpeg::SetCodecName(char kind, const std::string& value) {
    if (value.empty())
        return;
    auto& name = kind == 'v'   ? Options_.VideoCodecName
                 : kind == 'a' ? Options_.AudioCodecName
                               : Options_.SubtitleCodecName;
    int32_t& copy = kind == 'v'   ? Options_.VideoStreamCopy
                    : kind == 'a' ? Options_.AudioStreamCopy
                                  : Options_.SubtitleStreamCopy;
    // The name is cleared in both cases, so "copy" also drops a decoder name given earlier for the
    // same kind.
    name.reset();
    if (value == "copy")
        copy = 1;
    else
        name = value;
}

void TCustomFFmpeg::PassOption(const std::string&, const std::string& value) {
    int32_t pass = ParseIntText(value);
    // Any value other than 1 or 2 raises, and PassNumber keeps its previous value.
    if (pass != 1 && pass != 2)
        throw FFmpegException("pass number can be only 1 or 2");
    Options_.PassNumber = pass;
}

void TCustomFFmpeg::VideoStatsOption(const std::string&, const std::string&) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Six digits of hours, minutes and seconds plus the terminator fit in the eight bytes.
    char clock[8];
    std::strftime(clock, sizeof clock, "%H%M%S", &local);
    // At 14:05:09 local time, for example, this gives "vstats_140509.log" in the program's folder.
    Options_.VideoStatsFileName = Format("%svstats_%s.log", ProgramFolder().c_str(), clock);
}

void TCustomFFmpeg::VideoStatsFileOption(const std::string&, const std::string& value) {
    Options_.VideoStatsFileName = value;
}

void TCustomFFmpeg::FrameHookOption(const std::string&, const std::string& value) {
    // FrameHookAdd has already logged why a hook failed; any nonzero code becomes this one
    // exception for the user.
    if (FrameHookAdd(FrameHooks_, SplitHookWords(value)) != 0)
        throw FFmpegException("Failed to add video hook function: " + value);
    // Set only after a hook was added; RunCustomHook clears it again when it stops hooking.
    UsingFrameHooks_ = true;
}

void TCustomFFmpeg::VideoFiltersOption(const std::string&, const std::string& value) {
    if (!value.empty())
        Options_.VideoFilters = value;
}

void TCustomFFmpeg::MatrixOption(const std::string& name, const std::string& value) {
    // Any name other than "intra_matrix" fills the inter matrix.
    auto& matrix = name == "intra_matrix" ? Options_.IntraMatrix : Options_.InterMatrix;
    // The matrix is created on first use and then filled in place by the parser.
    if (!matrix)
        matrix.emplace();
    ParseQuantMatrix(value, *matrix);
}

void TCustomFFmpeg::CodecTagOption(const std::string& name, const std::string& value) {
    if (value.empty())
        return;
    // Any name other than "vtag" or "atag" sets the subtitle tag.
    if (name == "vtag")
        Options_.VideoCodecTag = ParseCodecTag(value, "video");
    else if (name == "atag")
        Options_.AudioCodecTag = ParseCodecTag(value, "audio");
    else
        Options_.SubtitleCodecTag = ParseCodecTag(value, "subtitle");
}

// "newvideo", "newaudio", "newsubtitle": one more stream in the last output.
void TCustomFFmpeg::NewStreamOption(const std::string& name, const std::string&) {
    if (OutputFiles_.empty())
        throw FFmpegException("At least one output file must be specified");
    // The new stream always goes to the most recently added output file.
    AVFormatContext* output = OutputFiles_.back();
    if (name == "newvideo")
        NewVideoStream(output);
    else if (name == "newaudio")
        NewAudioStream(output);
    else
        NewSubtitleStream(output);
}

void TCustomFFmpeg::RateControlOverrideOption(const std::string&, const std::string& value) {
    Options_.RcOverride = value;
}

void TCustomFFmpeg::VideoStandardOption(const std::string&, const std::string& value) {
    Options_.VideoStandard = value;
}

void TCustomFFmpeg::SampleRateOption(const std::string&, const std::string& value) {
    SetAudioSampleRate(ParseIntText(value));
}

void TCustomFFmpeg::ChannelsOption(const std::string&, const std::string& value) {
    SetAudioChannels(ParseIntText(value));
}

void TCustomFFmpeg::BitstreamFilterOption(const std::string& name, const std::string& value) {
    std::string filterName = BitstreamFilterName(value);
    // An empty filter name is skipped without error.
    if (filterName.empty())
        return;
    const AVBitStreamFilter* filter = AVCodecStubs.av_bsf_get_by_name(filterName.c_str());
    // The error message shows the value as given, trimmed, rather than the extracted filter name.
    if (filter == nullptr)
        throw FFmpegException(Format("Unknown bitstream filter %s", TrimText(value).c_str()));
    // The first letter of the option name picks the chain: 'v' for video, 'a' for audio, and
    // anything else for subtitles. Filters keep the order they were given in.
    auto& chain = name[0] == 'v'   ? Options_.VideoBitstreamFilters
                  : name[0] == 'a' ? Options_.AudioBitstreamFilters
                                   : Options_.SubtitleBitstreamFilters;
    chain.push_back(filter);
}

void TCustomFFmpeg::TargetOption(const std::string&, const std::string& value) {
    std::string text = TrimText(value);
    std::string norm = "auto";
    for (const char* prefix : {"pal-", "ntsc-", "film-"}) {
        // rfind at position 0 only matches when the text starts with the prefix. For example,
        // "pal-dvd" gives the norm "pal" and the text "dvd".
        if (text.rfind(prefix, 0) == 0) {
            norm = std::string(prefix, std::strlen(prefix) - 1);
            text.erase(0, std::strlen(prefix));
            break;
        }
    }
    // Without one of the prefixes the norm stays "auto" and the whole trimmed text is passed on.
    ApplyTarget(text, norm, "ntsc");
}

void TCustomFFmpeg::PresetOption(const std::string& name, const std::string& value) {
    ApplyPreset(name, value);
}

} // namespace cw

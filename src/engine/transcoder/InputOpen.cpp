// OpenInput: opening one input file and folding what it holds back into the option state.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"
#include "util/Format.h"

namespace cw {
namespace {

// Demuxer options from the current option state. Raw and device demuxers read them; others
// leave them unused.
AVDictionary* DemuxerOptions(const TOptionState& options) {
    AVDictionary* dictionary = nullptr;
    auto set = [&](const char* key, const std::string& value) {
        AVUtilStubs.av_dict_set(&dictionary, key, value.c_str(), 0);
    };
    if (options.FrameRate.num != 0 && options.FrameRate.den != 0)
        set("framerate", Format("%d/%d", options.FrameRate.num, options.FrameRate.den));
    set("sample_rate", std::to_string(options.AudioSampleRate));
    set("channels", std::to_string(options.AudioChannels));
    int width = options.FrameWidth + options.PadLeft + options.PadRight;
    int height = options.FrameHeight + options.PadTop + options.PadBottom;
    if (width > 0 && height > 0)
        set("video_size", Format("%dx%d", width, height));
    if (options.FramePixFmt >= 0)
        set("pixel_format", AVUtilStubs.av_get_pix_fmt_name(AVPixelFormat(options.FramePixFmt)));
    if (options.VideoChannel != 0)
        set("channel", std::to_string(options.VideoChannel));
    if (options.VideoStandard)
        set("standard", *options.VideoStandard);
    if (options.LoopInput)
        set("loop", "1");
    return dictionary;
}

double RatioValue(AVRational ratio) {
    return ratio.den ? double(ratio.num) / ratio.den : 0.0;
}

// The display aspect ratio of a video stream: from its sample aspect ratio and size, or 4:3
// when the size is unknown.
float DisplayAspect(const AVStream& stream) {
    const AVCodecParameters& codec = *stream.codecpar;
    double aspect = stream.sample_aspect_ratio.num ? RatioValue(stream.sample_aspect_ratio)
                                                   : RatioValue(codec.sample_aspect_ratio);
    if (codec.width * codec.height != 0)
        return float(aspect == 0 ? double(codec.width) / codec.height
                                 : codec.width * aspect / codec.height);
    return aspect == 0 ? 4.0f / 3.0f : float(aspect);
}

} // namespace

bool TCustomFFmpeg::OpenInput(const std::string& fileName) {
    // The per-input tables (time-stamp scales, the loop's flags) hold this many.
    if (InputFiles_.size() >= size_t(MaxInputFiles)) {
        LastError_ = Format("Too many input files (at most %d)", MaxInputFiles);
        ConsumeInputOptions();
        return false;
    }
    AVFormatContext* context = AVFormatStubs.avformat_alloc_context();
    if (context == nullptr)
        throw FFmpegException("avformat_alloc_context failed");
    AVDictionary* demuxerOptions = DemuxerOptions(Options_);
    bool opened = OpenInputContext(context, fileName, demuxerOptions);
    AVUtilStubs.av_dict_free(&demuxerOptions);
    if (opened) {
        try {
            RegisterInput(context, fileName);
        } catch (...) {
            LibCloseInput(&context);
            ConsumeInputOptions();
            throw;
        }
    }
    ConsumeInputOptions();
    return opened;
}

// Forced decoders, the format options, the open itself, the program choice and the stream
// information. On failure the context is released and LastError says why.
bool TCustomFFmpeg::OpenInputContext(AVFormatContext*& context, const std::string& fileName,
                                     AVDictionary*& demuxerOptions) {
    AVCodecID videoId, audioId, subtitleId;
    if (!FindCodecId(Options_.VideoCodecName.value_or(""), AVMEDIA_TYPE_VIDEO, false, videoId) ||
        !FindCodecId(Options_.AudioCodecName.value_or(""), AVMEDIA_TYPE_AUDIO, false, audioId) ||
        !FindCodecId(Options_.SubtitleCodecName.value_or(""), AVMEDIA_TYPE_SUBTITLE, false,
                     subtitleId)) {
        AVFormatStubs.avformat_free_context(context);
        return false;
    }
    ApplyContextOptions(LibraryOptions_, context, LibraryOptions_.Format,
                        AV_OPT_FLAG_DECODING_PARAM);
    context->video_codec_id = Options_.ImageCompatibility ? AV_CODEC_ID_PGMYUV : videoId;
    context->audio_codec_id = audioId;
    context->subtitle_codec_id = subtitleId;
    context->flags |= AVFMT_FLAG_NONBLOCK;
    context->interrupt_callback = InterruptHandler();

    int result =
        LibOpenInput(&context, ToLibFileName(fileName), Options_.InputFormat, &demuxerOptions);
    if (result < 0) {
        LastError_ = ErrorText(fileName, result);
        return false;
    }
    if (Options_.ProgramId != 0)
        for (unsigned i = 0; i < context->nb_programs; ++i)
            if (context->programs[i]->id != Options_.ProgramId)
                context->programs[i]->discard = AVDISCARD_ALL;

    // Reads the file, however long that takes: no lock of ours is held across it (the
    // decoders it opens inside the library are serialised there where they need it).
    result = AVFormatStubs.avformat_find_stream_info(context, nullptr);
    if (result < 0 && Options_.Verbosity >= 0) {
        LastError_ = Format("%s: could not find codec parameters", fileName.c_str());
        Log(this, llVerbose, LastError_);
        LibCloseInput(&context);
        return false;
    }
    return true;
}

// The open input joins the table: the initial seek, the streams folded into the options,
// the total duration and the time-stamp offset.
void TCustomFFmpeg::RegisterInput(AVFormatContext* context, const std::string& fileName) {
    int64_t timestamp = Options_.StartTime;
    if (context->start_time != AV_NOPTS_VALUE)
        timestamp += context->start_time;
    const bool seeked = Options_.StartTime != 0;
    // Starting at or past the end would give an empty output.
    if (seeked && context->duration != AV_NOPTS_VALUE && Options_.StartTime >= context->duration)
        throw FFmpegException(Format("The start time %.3f s is at or past the end of the input "
                                     "(%.3f s)",
                                     double(Options_.StartTime) / 1e6,
                                     double(context->duration) / 1e6));
    if (seeked) {
        // A failed seek is not fatal: reading then starts where the library left off.
        AVFormatStubs.av_seek_frame(context, -1, timestamp, AVSEEK_FLAG_BACKWARD);
        Options_.StartTime = 0;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i)
        FoldInputStream(*context->streams[i], int(i));

    if (context->duration != AV_NOPTS_VALUE && TotalDurationMs_ < context->duration / 1000)
        TotalDurationMs_ = static_cast<int32_t>(context->duration / 1000);

    const size_t index = InputFiles_.size();
    TInFile input;
    input.Context = context;
    input.TsOffset =
        Options_.CopyTimestamps ? Options_.InputTsOffset : Options_.InputTsOffset - timestamp;
    input.TsScale = Options_.InputTsScale[index];
    input.CutBeforeStart = seeked;
    InputFiles_.push_back(input);
    if (Options_.Verbosity >= 0)
        AVFormatStubs.av_dump_format(context, int(index), ToLibFileName(fileName).c_str(), 0);
}

// What one input stream tells the options, its decoder-table slot and its discard level.
// Decoding options reach the decoder when the run opens it.
void TCustomFFmpeg::FoldInputStream(AVStream& stream, int index) {
    AVCodecParameters& codec = *stream.codecpar;
    auto forcedDecoder = [](const std::optional<std::string>& name) -> const AVCodec* {
        return name ? AVCodecStubs.avcodec_find_decoder_by_name(name->c_str()) : nullptr;
    };
    switch (codec.codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
        // Pictures stored on their side are turned upright on the way, so the output takes
        // the size and shape they are shown with.
        const bool sideways = UprightRotation(stream) % 180 != 0;
        Options_.FrameHeight = sideways ? codec.width : codec.height;
        Options_.FrameWidth = sideways ? codec.height : codec.width;
        Options_.FrameAspectRatio = DisplayAspect(stream);
        if (sideways && Options_.FrameAspectRatio > 0)
            Options_.FrameAspectRatio = 1.0f / Options_.FrameAspectRatio;
        if (codec.format == AV_PIX_FMT_NONE)
            codec.format = AV_PIX_FMT_YUV420P;
        Options_.FramePixFmt = codec.format;
        AVRational rate = stream.r_frame_rate;
        AVRational codecRate = stream.avg_frame_rate;
        if (codecRate.den != 0 && (codecRate.num != rate.num || codecRate.den != rate.den) &&
            Options_.Verbosity >= 0)
            Log(this, llInfo,
                Format("Seems stream %d codec frame rate differs from container frame rate: "
                       "%2.2f (%d/%d) -> %2.2f (%d/%d)",
                       index, RatioValue(codecRate), codecRate.num, codecRate.den, RatioValue(rate),
                       rate.num, rate.den));
        Options_.FrameRate = rate;
        InputDecoders_.push_back(forcedDecoder(Options_.VideoCodecName));
        if (Options_.VideoDisable)
            stream.discard = AVDISCARD_ALL;
        else if (Options_.VideoDiscard != 0)
            stream.discard = AVDiscard(Options_.VideoDiscard);
        break;
    }
    case AVMEDIA_TYPE_AUDIO:
        Options_.ChannelLayout =
            codec.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? int64_t(codec.ch_layout.u.mask) : 0;
        Options_.AudioChannels = codec.ch_layout.nb_channels;
        Options_.AudioSampleRate = codec.sample_rate;
        Options_.AudioSampleFmt = codec.format;
        InputDecoders_.push_back(forcedDecoder(Options_.AudioCodecName));
        if (Options_.AudioDisable)
            stream.discard = AVDISCARD_ALL;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        InputDecoders_.push_back(forcedDecoder(Options_.SubtitleCodecName));
        if (Options_.SubtitleDisable)
            stream.discard = AVDISCARD_ALL;
        break;
    case AVMEDIA_TYPE_DATA:
        break;
    case AVMEDIA_TYPE_ATTACHMENT:
    case AVMEDIA_TYPE_UNKNOWN:
        InputDecoders_.push_back(nullptr);
        break;
    default:
        throw FFmpegException("invalid codec_type");
    }
}

// Options that belong to one input are spent by opening it, whether that worked or not.
void TCustomFFmpeg::ConsumeInputOptions() {
    Options_.VideoCodecName.reset();
    Options_.AudioCodecName.reset();
    Options_.SubtitleCodecName.reset();
    Options_.InputFormat = nullptr;
    Options_.OutputFormat = nullptr;
    Options_.VideoChannel = 0;
}

} // namespace cw

// NewVideoStream, NewAudioStream, NewSubtitleStream: one output stream each, set up from the
// current options.
//
// Today's libraries keep the encoder settings in a codec context apart from the stream. Each
// stream gets a context of its own (kept in its TOutStreamConfig, which owns it), and what the
// routine settles is copied into the stream's codec parameters before it returns, so the
// muxer sees it when the header is written.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "transcoder/OutputVideoSettings.h"
#include "util/Format.h"

#include <algorithm>

extern "C" {
#include <libavutil/opt.h>
}

namespace cw {
namespace {

// The encoder a new stream is made for.
struct TEncoderChoice {
    AVCodecID Id = AV_CODEC_ID_NONE;
    const AVCodec* Encoder = nullptr; // the context is made for it; none when unknown
    const AVCodec* Named = nullptr;   // forced by name; none for a default encoder
};

// The named encoder or, with guessDefault, the format's default for the kind. False when the
// name is unknown or of another kind, with the engine's LastError saying which.
bool ChooseEncoder(TCustomFFmpeg& engine, const std::optional<std::string>& name, AVMediaType type,
                   const AVFormatContext* oc, bool guessDefault, TEncoderChoice& choice) {
    if (name) {
        if (!engine.FindCodecId(*name, type, true, choice.Id))
            return false;
        choice.Encoder = choice.Named = AVCodecStubs.avcodec_find_encoder_by_name(name->c_str());
    } else if (guessDefault) {
        choice.Id = AVFormatStubs.av_guess_codec(oc->oformat, nullptr, oc->url, nullptr, type);
        choice.Encoder = AVCodecStubs.avcodec_find_encoder(choice.Id);
    }
    return true;
}

// The output's index in the table: the one it has, or the one it will get when registered.
int OutputIndex(const std::vector<AVFormatContext*>& outputs, const AVFormatContext* oc) {
    return int(std::find(outputs.begin(), outputs.end(), oc) - outputs.begin());
}

// Adds a stream of the kind with a codec context of its own to oc and its record to the
// table, which owns the context from then on. The pending bitstream filter chain of the kind
// goes with it.
TOutStreamConfig& AddStream(std::vector<TOutStreamConfig>& table, AVFormatContext* oc,
                            int fileIndex, AVMediaType type, const TEncoderChoice& choice,
                            std::vector<const AVBitStreamFilter*>& filters) {
    if (oc->nb_streams >= unsigned(MaxStreams))
        throw FFmpegException(
            Format("Too many streams in one output file (at most %d)", MaxStreams));
    AVCodecContext* codec = AVCodecStubs.avcodec_alloc_context3(choice.Encoder);
    AVStream* stream = codec ? AVFormatStubs.avformat_new_stream(oc, nullptr) : nullptr;
    if (stream == nullptr) {
        AVCodecStubs.avcodec_free_context(&codec);
        throw FFmpegException("Could not alloc stream");
    }
    codec->codec_type = type;
    codec->codec_id = choice.Id;
    TOutStreamConfig& config = table.emplace_back();
    config.File = oc;
    config.FileIndex = fileIndex;
    config.Stream = stream;
    config.Codec = codec;
    config.Encoder = choice.Named;
    config.BitstreamFilters = std::move(filters);
    filters.clear();
    return config;
}

// Hands the settings to the stream, where the muxer reads them.
void Publish(const TOutStreamConfig& config) {
    if (AVCodecStubs.avcodec_parameters_from_context(config.Stream->codecpar, config.Codec) < 0)
        throw FFmpegException("Could not alloc stream");
    if (config.Codec->time_base.num > 0 && config.Codec->time_base.den > 0)
        config.Stream->time_base = config.Codec->time_base;
}

void SetFlag(AVCodecContext* context, int AVCodecContext::*field, int flag) {
    if (context != nullptr)
        context->*field |= flag;
}

// Audio channels: the input's layout when it has that many channels, else the usual layout for
// the count.
void SetChannels(AVChannelLayout& layout, int64_t inputMask, int channels) {
    AVUtilStubs.av_channel_layout_uninit(&layout);
    if (inputMask != 0 &&
        AVUtilStubs.av_channel_layout_from_mask(&layout, uint64_t(inputMask)) == 0 &&
        layout.nb_channels == channels)
        return;
    AVUtilStubs.av_channel_layout_uninit(&layout);
    AVUtilStubs.av_channel_layout_default(&layout, channels);
}

} // namespace

void TCustomFFmpeg::NewVideoStream(AVFormatContext* oc) {
    try {
        const bool copy = Options_.VideoStreamCopy != 0;
        TEncoderChoice choice;
        std::vector<RcOverride> overrides;
        if (!copy) {
            if (!ChooseEncoder(*this, Options_.VideoCodecName, AVMEDIA_TYPE_VIDEO, oc, true,
                               choice))
                throw FFmpegException(LastError_);
            if (Options_.RcOverride && !ParseRcOverrides(*Options_.RcOverride, overrides))
                throw FFmpegException("error parsing rc_override");
        }
        TOutStreamConfig& config =
            AddStream(OutputStreams_, oc, OutputIndex(OutputFiles_, oc), AVMEDIA_TYPE_VIDEO, choice,
                      Options_.VideoBitstreamFilters);
        AVCodecContext* c = config.Codec;
        AVCodecContext* options = LibraryOptions_.Codec[AVMEDIA_TYPE_VIDEO];
        if (Options_.VideoCodecTag != 0)
            c->codec_tag = Options_.VideoCodecTag;
        // The option context carries the header flags too, so that a "flags" option copied
        // from it below keeps them.
        if ((Options_.VideoGlobalHeader & 1) ||
            (Options_.VideoGlobalHeader == 0 && (oc->oformat->flags & AVFMT_GLOBALHEADER))) {
            SetFlag(c, &AVCodecContext::flags, AV_CODEC_FLAG_GLOBAL_HEADER);
            SetFlag(options, &AVCodecContext::flags, AV_CODEC_FLAG_GLOBAL_HEADER);
        }
        if (Options_.VideoGlobalHeader & 2) {
            SetFlag(c, &AVCodecContext::flags2, AV_CODEC_FLAG2_LOCAL_HEADER);
            SetFlag(options, &AVCodecContext::flags2, AV_CODEC_FLAG2_LOCAL_HEADER);
        }
        if (copy) {
            config.StreamCopy = true;
            c->sample_aspect_ratio =
                SampleAspect(Options_.FrameAspectRatio, Options_.FrameWidth, Options_.FrameHeight);
            config.Stream->sample_aspect_ratio = c->sample_aspect_ratio;
        } else {
            ApplyContextOptions(LibraryOptions_, c, options,
                                AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
            SetVideoEncoding(config, choice.Encoder, Options_, overrides);
        }
        Publish(config);
    } catch (...) {
        Options_.VideoCodecName.reset();
        throw;
    }
    Options_.VideoDisable = false;
    Options_.VideoCodecName.reset();
    Options_.VideoStreamCopy = 0;
}

void TCustomFFmpeg::NewAudioStream(AVFormatContext* oc) {
    try {
        const bool copy = Options_.AudioStreamCopy != 0;
        TEncoderChoice choice;
        if (!copy &&
            !ChooseEncoder(*this, Options_.AudioCodecName, AVMEDIA_TYPE_AUDIO, oc, true, choice))
            throw FFmpegException(LastError_);
        TOutStreamConfig& config =
            AddStream(OutputStreams_, oc, OutputIndex(OutputFiles_, oc), AVMEDIA_TYPE_AUDIO, choice,
                      Options_.AudioBitstreamFilters);
        AVCodecContext* c = config.Codec;
        AVCodecContext* options = LibraryOptions_.Codec[AVMEDIA_TYPE_AUDIO];
        if (Options_.AudioCodecTag != 0)
            c->codec_tag = Options_.AudioCodecTag;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) {
            SetFlag(c, &AVCodecContext::flags, AV_CODEC_FLAG_GLOBAL_HEADER);
            SetFlag(options, &AVCodecContext::flags, AV_CODEC_FLAG_GLOBAL_HEADER);
        }
        if (copy) {
            config.StreamCopy = true;
        } else {
            ApplyContextOptions(LibraryOptions_, c, options,
                                AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
            if (Options_.AudioQScale > -99999) {
                c->flags |= AV_CODEC_FLAG_QSCALE;
                c->global_quality = static_cast<int>(FF_QP2LAMBDA * Options_.AudioQScale);
            }
            c->thread_count = Options_.ThreadCount;
            c->sample_fmt = AVSampleFormat(Options_.AudioSampleFmt);
            const AVCodec* encoder = choice.Encoder;
            if (encoder && encoder->sample_fmts &&
                !ListHolds(encoder->sample_fmts, AV_SAMPLE_FMT_NONE, c->sample_fmt))
                c->sample_fmt = encoder->sample_fmts[0];
        }
        SetChannels(c->ch_layout, copy ? 0 : Options_.ChannelLayout, Options_.AudioChannels);
        c->sample_rate = Options_.AudioSampleRate;
        c->time_base = {1, Options_.AudioSampleRate};
        if (!Options_.AudioLanguage.empty())
            AVUtilStubs.av_dict_set(&config.Stream->metadata, "language",
                                    Options_.AudioLanguage.c_str(), 0);
        Publish(config);
    } catch (...) {
        Options_.AudioCodecName.reset();
        Options_.AudioLanguage.clear();
        throw;
    }
    Options_.AudioLanguage.clear();
    Options_.AudioDisable = false;
    Options_.AudioCodecName.reset();
    Options_.AudioStreamCopy = 0;
}

bool TCustomFFmpeg::DefaultSubtitlesFit(const AVFormatContext* oc, bool firstInputOnly) {
    if (Options_.SubtitleStreamCopy != 0 || Options_.SubtitleCodecName || Options_.SubtitleDisable)
        return true; // what the job asked for, to be had or refused as asked
    const AVCodecID target =
        AVFormatStubs.av_guess_codec(oc->oformat, nullptr, oc->url, nullptr, AVMEDIA_TYPE_SUBTITLE);
    const AVCodecID source = FirstSubtitleCodec(firstInputOnly);
    if (AVCodecStubs.avcodec_find_encoder(target) != nullptr && SubtitleKindsFit(source, target))
        return true;
    const AVCodecDescriptor* named = AVCodecStubs.avcodec_descriptor_get(target);
    Log(this, llInfo,
        Format("Subtitles left out: the %s format's subtitles (%s) cannot be made from the "
               "input's",
               oc->oformat->name, named != nullptr ? named->name : "none"));
    return false;
}

AVCodecID TCustomFFmpeg::FirstSubtitleCodec(bool firstInputOnly) const {
    const size_t count =
        firstInputOnly ? std::min<size_t>(InputFiles_.size(), 1) : InputFiles_.size();
    for (size_t i = 0; i < count; ++i) {
        const AVFormatContext* input = InputFiles_[i].Context;
        for (unsigned j = 0; j < input->nb_streams; ++j)
            if (input->streams[j]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
                return input->streams[j]->codecpar->codec_id;
    }
    return AV_CODEC_ID_NONE;
}

void TCustomFFmpeg::NewSubtitleStream(AVFormatContext* oc) {
    try {
        const bool copy = Options_.SubtitleStreamCopy != 0;
        // Without a name, the muxer's own subtitle format (OpenOutput made sure it fits).
        TEncoderChoice choice;
        if (!copy && !ChooseEncoder(*this, Options_.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, oc,
                                    true, choice))
            throw FFmpegException(LastError_);
        TOutStreamConfig& config =
            AddStream(OutputStreams_, oc, OutputIndex(OutputFiles_, oc), AVMEDIA_TYPE_SUBTITLE,
                      choice, Options_.SubtitleBitstreamFilters);
        AVCodecContext* c = config.Codec;
        if (Options_.SubtitleCodecTag != 0)
            c->codec_tag = Options_.SubtitleCodecTag;
        if (copy)
            config.StreamCopy = true;
        else
            ApplyContextOptions(LibraryOptions_, c, LibraryOptions_.Codec[AVMEDIA_TYPE_SUBTITLE],
                                AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
        if (!Options_.SubtitleLanguage.empty())
            AVUtilStubs.av_dict_set(&config.Stream->metadata, "language",
                                    Options_.SubtitleLanguage.c_str(), 0);
        Publish(config);
    } catch (...) {
        Options_.SubtitleCodecName.reset();
        Options_.SubtitleLanguage.clear();
        throw;
    }
    Options_.SubtitleLanguage.clear();
    Options_.SubtitleDisable = false;
    Options_.SubtitleCodecName.reset();
    Options_.SubtitleStreamCopy = 0;
}

} // namespace cw

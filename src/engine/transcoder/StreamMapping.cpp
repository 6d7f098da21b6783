// Which input stream feeds each output stream, and what each output stream takes from it:
// the copied codec parameters or the encoder's remaining settings and work buffers.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/MyUtilStubs.h"
#include "util/Format.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace cw {
namespace {

constexpr int NoStream = -1;
constexpr size_t MaxPassLogNameLength = 1023;

AVMediaType TypeOf(const TInStream& ist) {
    return ist.Stream->codecpar->codec_type;
}

// What creating the stream settled for it. Every stream of an output file was made by the
// engine, so the record is always there.
TOutStreamConfig* ConfigOf(std::vector<TOutStreamConfig>& configs, const AVStream* stream,
                           int file) {
    for (TOutStreamConfig& config : configs)
        if (config.Stream == stream)
            return &config;
    throw FFmpegException(Format("Output stream #%d.%d has no settings", file, stream->index));
}

// The codec's own time base: one frame for video, one sample for audio. A decoder context
// does not know it before decoding starts, so it comes from the stream.
AVRational CodecTimeBase(const AVCodecContext* dec, const AVStream* stream) {
    if (dec->codec_type == AVMEDIA_TYPE_VIDEO) {
        AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
                              ? stream->avg_frame_rate
                              : stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            return {rate.den, rate.num};
    } else if (dec->codec_type == AVMEDIA_TYPE_AUDIO && dec->sample_rate > 0) {
        return {1, dec->sample_rate};
    }
    return {0, 1};
}

} // namespace

void TCustomFFmpeg::MapStreams() {
    const std::vector<TStreamMap>& maps = Options_.StreamMaps;
    std::vector<TInStream>& inputs = Tables_.InStreams;
    auto firstOf = [this](int32_t file) { return Tables_.Files[size_t(file)].FirstStream; };

    // An input stream that can feed an output stream of the type: cover art is never taken
    // for a file's video.
    auto ofType = [&](const TInStream& ist, AVMediaType type) {
        return TypeOf(ist) == type && !IsAttachedPicture(*ist.Stream);
    };
    // One still free for it; in join mode only the streams of the output's own input count.
    auto fits = [&](int position, AVMediaType type, int file) {
        const TInStream& ist = inputs[size_t(position)];
        return ist.Discard != 0 && ofType(ist, type) && (!JoinActive_ || ist.FileIndex == file);
    };
    auto automaticSource = [&](AVMediaType type, int file) {
        if (Options_.ProgramId != 0) {
            for (size_t f = 0; f < InputFiles_.size(); ++f) {
                const AVFormatContext* input = InputFiles_[f].Context;
                for (unsigned p = 0; p < input->nb_programs; ++p) {
                    const AVProgram* program = input->programs[p];
                    if (program->id != Options_.ProgramId)
                        continue;
                    for (unsigned s = 0; s < program->nb_stream_indexes; ++s) {
                        if (int(program->stream_index[s]) >= Tables_.Files[f].StreamCount)
                            continue;
                        int position = firstOf(int32_t(f)) + int(program->stream_index[s]);
                        if (fits(position, type, file))
                            return position;
                    }
                }
            }
            return NoStream;
        }
        for (size_t position = 0; position < inputs.size(); ++position)
            if (fits(int(position), type, file))
                return int(position);
        // Every stream of the type is taken: outside join mode the last one feeds this
        // output too.
        if (!JoinActive_)
            for (size_t position = inputs.size(); position-- > 0;)
                if (ofType(inputs[position], type))
                    return int(position);
        return NoStream;
    };

    size_t i = 0;
    for (size_t j = 0; j < OutputFiles_.size(); ++j) {
        AVFormatContext* oc = OutputFiles_[j];
        for (unsigned k = 0; k < oc->nb_streams; ++k, ++i) {
            TOutStream& ost = Tables_.OutStreams[i];
            ost.FileIndex = int32_t(j);
            ost.Index = int32_t(k);
            ost.Stream = oc->streams[k];
            ost.Config = ConfigOf(OutputStreams_, ost.Stream, int(j));
            const AVMediaType type = ost.Stream->codecpar->codec_type;
            int source;
            if (!maps.empty()) {
                const TStreamMap& map = maps[i];
                source = firstOf(map.FileIndex) + map.StreamIndex;
                const AVMediaType inputType = TypeOf(inputs[size_t(source)]);
                if (inputType != type) {
                    AVFormatStubs.av_dump_format(oc, int(j), oc->url, 1);
                    throw FFmpegException(
                        Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)",
                               map.FileIndex, map.StreamIndex, MediaTypeName(inputType).c_str(),
                               int(j), int(k), MediaTypeName(type).c_str()));
                }
            } else {
                source = automaticSource(type, int(j));
                if (source == NoStream) {
                    AVFormatStubs.av_dump_format(oc, int(j), oc->url, 1);
                    throw FFmpegException(
                        Format("Could not find input stream matching output stream #%d.%d (%s)",
                               int(j), int(k), MediaTypeName(type).c_str()));
                }
            }
            ost.SourceIndex = source;
            inputs[size_t(source)].Discard = 0;
            ost.SyncInput =
                maps.empty()
                    ? &inputs[size_t(source)]
                    : &inputs[size_t(firstOf(maps[i].SyncFileIndex) + maps[i].SyncStreamIndex)];
        }
    }
}

void TCustomFFmpeg::SetupOutputStreams() {
    for (size_t i = 0; i < Tables_.OutStreams.size(); ++i) {
        TOutStream& ost = Tables_.OutStreams[i];
        TInStream& ist = Tables_.InStreams[size_t(ost.SourceIndex)];
        AVCodecContext* enc = ost.Config->Codec;
        const AVCodecContext* dec = ist.Decoder;

        const AVDictionaryEntry* language =
            AVUtilStubs.av_dict_get(ist.Stream->metadata, "language", nullptr, 0);
        if (language != nullptr &&
            AVUtilStubs.av_dict_get(ost.Stream->metadata, "language", nullptr, 0) == nullptr)
            AVUtilStubs.av_dict_set(&ost.Stream->metadata, "language", language->value, 0);
        ost.Stream->disposition = ist.Stream->disposition;
        enc->bits_per_raw_sample = dec->bits_per_raw_sample;
        enc->chroma_sample_location = dec->chroma_sample_location;

        if (ost.Config->StreamCopy)
            SetupStreamCopy(ost, ist);
        else
            SetupEncoding(int(i));
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            int64_t needed = 6 * int64_t(enc->width) * enc->height + 200;
            Tables_.BitBufferSize =
                int32_t(std::clamp<int64_t>(needed, Tables_.BitBufferSize, INT_MAX));
        }
        // The muxer reads the stream's parameters; an encoded stream's are published again
        // once its encoder is open.
        if (AVCodecStubs.avcodec_parameters_from_context(ost.Stream->codecpar, enc) < 0)
            throw FFmpegException("av_mallocz fail");
        if (enc->time_base.num > 0 && enc->time_base.den > 0)
            ost.Stream->time_base = enc->time_base;
    }
    std::vector<uint8_t>().swap(Tables_.BitBuffer);
    try {
        Tables_.BitBuffer.resize(size_t(Tables_.BitBufferSize));
    } catch (const std::bad_alloc&) {
        throw FFmpegException(
            Format("Cannot allocate %d bytes output buffer", int(Tables_.BitBufferSize)));
    }
}

void TCustomFFmpeg::SetupStreamCopy(TOutStream& ost, const TInStream& ist) {
    AVCodecContext* enc = ost.Config->Codec;
    const AVCodecContext* dec = ist.Decoder;
    enc->codec_id = dec->codec_id;
    enc->codec_type = dec->codec_type;
    // The input's tag travels only where the output's table reads it as the same codec: a
    // transport stream's tag names something else entirely in a Matroska or AVI file.
    if (enc->codec_tag == 0) {
        const AVCodecTag* const* tags = ost.Config->File->oformat->codec_tag;
        if (tags == nullptr ||
            AVFormatStubs.av_codec_get_id(tags, dec->codec_tag) == dec->codec_id ||
            AVFormatStubs.av_codec_get_tag(tags, dec->codec_id) == 0)
            enc->codec_tag = dec->codec_tag;
    }
    enc->bit_rate = dec->bit_rate;
    // The context owns its extra data now, so the copied stream gets a copy of its own.
    AVUtilStubs.av_freep(&enc->extradata);
    enc->extradata_size = 0;
    if (dec->extradata_size > 0) {
        enc->extradata = static_cast<uint8_t*>(
            AVUtilStubs.av_mallocz(size_t(dec->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (enc->extradata == nullptr)
            throw FFmpegException("av_mallocz fail");
        std::memcpy(enc->extradata, dec->extradata, size_t(dec->extradata_size));
        enc->extradata_size = dec->extradata_size;
    }
    // A fine-grained stream time base (as in MPEG transport streams) gives way to the
    // codec's frame duration.
    const AVRational codecBase = CodecTimeBase(dec, ist.Stream);
    const int ticks = std::max(dec->ticks_per_frame, 1);
    const double streamBase = av_q2d(ist.Stream->time_base);
    if (av_q2d(codecBase) * ticks > streamBase && streamBase < 0.001)
        enc->time_base = {codecBase.num * ticks, codecBase.den};
    else
        enc->time_base = ist.Stream->time_base;

    switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        if (Options_.AudioVolume != 256)
            throw FFmpegException(
                "-acodec copy and -vol are incompatible (frames are not decoded)");
        if (AVUtilStubs.av_channel_layout_copy(&enc->ch_layout, &dec->ch_layout) < 0)
            throw FFmpegException("av_mallocz fail");
        enc->sample_rate = dec->sample_rate;
        enc->frame_size = dec->frame_size;
        enc->block_align = dec->block_align;
        if ((enc->block_align == 1 && enc->codec_id == AV_CODEC_ID_MP3) ||
            enc->codec_id == AV_CODEC_ID_AC3)
            enc->block_align = 0;
        break;
    case AVMEDIA_TYPE_VIDEO:
        // Only what would really get pictures stands in the way: a preview flag without a
        // notification or a window to serve it shows nothing.
        if (CustomHookNotify_)
            throw FFmpegException(
                "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
        if (UsingFrameHooks_)
            throw FFmpegException(
                "-vcodec copy and -vhook are incompatible (frames are not decoded)");
        if (PostHooksCanRun())
            throw FFmpegException(
                "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
        enc->pix_fmt = dec->pix_fmt;
        enc->width = dec->width;
        enc->height = dec->height;
        enc->has_b_frames = dec->has_b_frames;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        enc->width = dec->width;
        enc->height = dec->height;
        break;
    default:
        throw FFmpegException("invalid codec_type of output stream");
    }
}

void TCustomFFmpeg::SetupEncoding(int position) {
    TOutStream& ost = Tables_.OutStreams[size_t(position)];
    TInStream& ist = Tables_.InStreams[size_t(ost.SourceIndex)];
    AVCodecContext* enc = ost.Config->Codec;
    const AVCodecContext* dec = ist.Decoder;
    switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        // Channel conversion is the resampler's business now: decoders no longer take a
        // requested channel count.
        AVUtilStubs.av_audio_fifo_free(ost.Fifo);
        ost.Fifo =
            AVUtilStubs.av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, enc->ch_layout.nb_channels, 1024);
        if (ost.Fifo == nullptr)
            throw FFmpegException("av_fifo_alloc fail");
        ost.ReformatPair = -6;
        ost.AudioResample =
            enc->sample_rate != dec->sample_rate || Options_.AudioSyncMethod > 1 ? 1 : 0;
        break;
    case AVMEDIA_TYPE_VIDEO:
        SetupVideoEncoding(ost, ist);
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        break;
    default:
        throw FFmpegException("invalid codec_type of output stream");
    }
    ost.EncodingNeeded = 1;
    ist.DecodingNeeded = 1;
    if (enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))
        OpenPassLog(position);
}

void TCustomFFmpeg::OpenPassLog(int position) {
    TOutStream& ost = Tables_.OutStreams[size_t(position)];
    AVCodecContext* enc = ost.Config->Codec;
    std::string name = (Options_.PassLogFilePrefix.empty() ? std::string("ffmpeg2pass")
                                                           : Options_.PassLogFilePrefix) +
                       "-" + std::to_string(position) + ".log";
    name.resize(std::min(name.size(), MaxPassLogNameLength));
    // Encoders that keep their statistics in a file of their own (libx264) are given this
    // name; left alone they would all share one file in the working folder.
    if (enc->priv_data != nullptr &&
        AVUtilStubs.av_opt_find(enc->priv_data, "stats", nullptr, 0, 0) != nullptr)
        AVUtilStubs.av_opt_set(enc->priv_data, "stats", name.c_str(), 0);

    if (enc->flags & AV_CODEC_FLAG_PASS1) {
        FILE* file = MyUtilStubs.my_fopen(name.c_str(), "w");
        if (file == nullptr)
            throw FFmpegException(
                Format("Cannot write log file %s for pass-1 encoding", name.c_str()));
        ost.LogFile = file;
        return;
    }
    FILE* file = MyUtilStubs.my_fopen(name.c_str(), "r");
    if (file == nullptr)
        throw FFmpegException(Format("Cannot read log file %s for pass-2 encoding", name.c_str()));
    MyUtilStubs.my_fseek(file, 0, SEEK_END);
    long size = std::max(MyUtilStubs.my_ftell(file), 0L);
    MyUtilStubs.my_fseek(file, 0, SEEK_SET);
    auto* buffer = static_cast<char*>(AVUtilStubs.av_malloc(size_t(size) + 1));
    if (buffer == nullptr) {
        MyUtilStubs.my_fclose(file);
        throw FFmpegException("Could not allocate log buffer");
    }
    size_t read = MyUtilStubs.my_fread(buffer, 1, size_t(size), file);
    MyUtilStubs.my_fclose(file);
    buffer[read] = '\0';
    // In join mode the groups share the encoder, and each reads its own file.
    AVUtilStubs.av_freep(&enc->stats_in);
    enc->stats_in = buffer;
}

} // namespace cw

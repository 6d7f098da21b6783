// Handing decoded data to the encoders and their packets to the output. Audio is turned into
// interleaved signed 16-bit samples with the encoder's channels and rate as soon as it is
// decoded; the FIFO cuts that into encoder frames, which take the encoder's own sample format
// just before encoding. Video goes to the encoder as decoded.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/MyUtilStubs.h"
#include "loader/SwResampleStubs.h"
#include "log/FFmpegLogger.h"
#include "util/Format.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace cw {
namespace {

const AVRational Micro{1, 1000000};
constexpr int ChunkWithoutFrameSize = 4096; // samples per frame for encoders that take any count

struct TFrameFree {
    void operator()(AVFrame* frame) const { AVUtilStubs.av_frame_free(&frame); }
};
struct TPacketFree {
    void operator()(AVPacket* packet) const { AVCodecStubs.av_packet_free(&packet); }
};

SwrContext* MakeConverter(const AVChannelLayout* outLayout, AVSampleFormat outFormat, int outRate,
                          const AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate) {
    SwrContext* converter = nullptr;
    if (SwResampleStubs.swr_alloc_set_opts2(
            &converter, const_cast<AVChannelLayout*>(outLayout), outFormat, outRate,
            const_cast<AVChannelLayout*>(inLayout), inFormat, inRate, 0, nullptr) < 0 ||
        SwResampleStubs.swr_init(converter) < 0) {
        SwResampleStubs.swr_free(&converter);
        throw FFmpegException("Can not resample audio");
    }
    return converter;
}

// "vol": 256 leaves the samples alone.
void ApplyVolume(int16_t* samples, size_t count, int32_t volume) {
    for (size_t i = 0; i < count; ++i) {
        const int v = (samples[i] * volume + 128) >> 8;
        samples[i] = int16_t(std::clamp(v, -32768, 32767));
    }
}

// Converts count input samples (none: what the resampler still holds) into the FIFO as
// interleaved 16-bit samples, applying "vol" on the way.
void ResampleIntoFifo(TOutStream& ost, const uint8_t** data, int count, int room, int32_t volume) {
    const int channels = ost.Config->Codec->ch_layout.nb_channels;
    std::vector<int16_t> samples(size_t(room) * size_t(channels));
    uint8_t* target = reinterpret_cast<uint8_t*>(samples.data());
    const int converted = SwResampleStubs.swr_convert(ost.Resampler, &target, room, data, count);
    if (converted < 0)
        throw FFmpegException("Can not resample audio");
    if (volume != 256)
        ApplyVolume(samples.data(), size_t(converted) * size_t(channels), volume);
    if (ost.Fifo == nullptr)
        ost.Fifo = AVUtilStubs.av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, channels, 1);
    void* source = samples.data();
    if (ost.Fifo == nullptr ||
        AVUtilStubs.av_audio_fifo_write(ost.Fifo, &source, converted) < converted)
        throw FFmpegException("av_mallocz fail");
}

} // namespace

void TCustomFFmpeg::EncodeFrame(TOutStream& ost, AVFrame* frame) {
    AVCodecContext* enc = ost.Config->Codec;
    const char* failure =
        enc->codec_type == AVMEDIA_TYPE_AUDIO ? "Audio encoding failed" : "Video encoding failed";
    int result = AVCodecStubs.avcodec_send_frame(enc, frame);
    if (result < 0 && !(frame == nullptr && result == AVERROR_EOF))
        throw FFmpegException(failure);
    std::unique_ptr<AVPacket, TPacketFree> packet(AVCodecStubs.av_packet_alloc());
    if (!packet)
        throw FFmpegException("av_mallocz fail");
    // The encoder may keep packets back and hand several over later.
    while ((result = AVCodecStubs.avcodec_receive_packet(enc, packet.get())) >= 0) {
        packet->stream_index = ost.Index;
        AVCodecStubs.av_packet_rescale_ts(packet.get(), enc->time_base, ost.Stream->time_base);
        packet->time_base = ost.Stream->time_base;
        if (ost.LogFile != nullptr && enc->stats_out != nullptr)
            MyUtilStubs.my_fprintf(ost.LogFile, "%s", enc->stats_out);
        WritePacket(ost, packet.get());
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        throw FFmpegException(failure);
}

// Encodes whole frames from the FIFO; at the end also the rest, as a short frame when the
// encoder takes one and padded with silence otherwise.
void TCustomFFmpeg::EncodeAudioFifo(TOutStream& ost, bool final) {
    AVCodecContext* enc = ost.Config->Codec;
    if (ost.Fifo == nullptr)
        return;
    const int channels = enc->ch_layout.nb_channels;
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : ChunkWithoutFrameSize;
    const bool shortLast = enc->frame_size <= 0 ||
                           (enc->codec->capabilities &
                            (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
    std::vector<int16_t> samples;
    for (;;) {
        const int available = AVUtilStubs.av_audio_fifo_size(ost.Fifo);
        if (available == 0 || (available < frameSize && !final && enc->frame_size > 0))
            return;
        const int taken = std::min(available, frameSize);
        const int count = taken < frameSize && !shortLast ? frameSize : taken;
        samples.assign(size_t(count) * size_t(channels), 0);
        void* target = samples.data();
        AVUtilStubs.av_audio_fifo_read(ost.Fifo, &target, taken);
        std::unique_ptr<AVFrame, TFrameFree> frame(AVUtilStubs.av_frame_alloc());
        if (!frame)
            throw FFmpegException("av_mallocz fail");
        frame->format = enc->sample_fmt;
        frame->nb_samples = count;
        frame->sample_rate = enc->sample_rate;
        AVUtilStubs.av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        if (AVUtilStubs.av_frame_get_buffer(frame.get(), 0) < 0)
            throw FFmpegException("av_mallocz fail");
        if (ost.ReformatContext == nullptr)
            ost.ReformatContext =
                MakeConverter(&enc->ch_layout, enc->sample_fmt, enc->sample_rate, &enc->ch_layout,
                              AV_SAMPLE_FMT_S16, enc->sample_rate);
        const uint8_t* source = reinterpret_cast<const uint8_t*>(samples.data());
        SwResampleStubs.swr_convert(ost.ReformatContext, frame->extended_data, count, &source,
                                    count);
        frame->pts =
            AVUtilStubs.av_rescale_q(ost.SyncOpts, AVRational{1, enc->sample_rate}, enc->time_base);
        ost.SyncOpts += count;
        EncodeFrame(ost, frame.get());
        ++ost.FrameNumber;
    }
}

void TCustomFFmpeg::AudioOut(TOutStream& ost, TInStream&, AVFrame* frame) {
    AVCodecContext* enc = ost.Config->Codec;
    if (ost.Resampler == nullptr)
        ost.Resampler =
            MakeConverter(&enc->ch_layout, AV_SAMPLE_FMT_S16, enc->sample_rate, &frame->ch_layout,
                          AVSampleFormat(frame->format), frame->sample_rate);
    const int room =
        int(AVUtilStubs.av_rescale(frame->nb_samples, enc->sample_rate, frame->sample_rate)) + 256;
    ResampleIntoFifo(ost, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples,
                     room, Options_.AudioVolume);
    EncodeAudioFifo(ost, false);
}

void TCustomFFmpeg::VideoOut(TOutStream& ost, TInStream&, AVFrame* frame) {
    AVCodecContext* enc = ost.Config->Codec;
    if (frame->width != enc->width || frame->height != enc->height ||
        frame->format != enc->pix_fmt) {
        const char* from = AVUtilStubs.av_get_pix_fmt_name(AVPixelFormat(frame->format));
        const char* to = AVUtilStubs.av_get_pix_fmt_name(enc->pix_fmt);
        throw FFmpegException(Format("Cannot convert %dx%d %s pictures to %dx%d %s", frame->width,
                                     frame->height, from ? from : "?", enc->width, enc->height,
                                     to ? to : "?"));
    }
    // The encoder counts frames in its own time base; it chooses the picture types itself.
    frame->pts = ost.SyncOpts;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    EncodeFrame(ost, frame);
    ++ost.SyncOpts;
    ++ost.FrameNumber;
}

void TCustomFFmpeg::SubtitleOut(TOutStream& ost, TInStream&, AVSubtitle* subtitle, int64_t) {
    AVCodecContext* enc = ost.Config->Codec;
    if (subtitle->pts == AV_NOPTS_VALUE) {
        Log(this, llError, "Subtitle packets must have a pts");
        return;
    }
    if (Tables_.BitBuffer.size() < size_t(Tables_.BitBufferSize))
        Tables_.BitBuffer.resize(size_t(Tables_.BitBufferSize));
    const int size = AVCodecStubs.avcodec_encode_subtitle(enc, Tables_.BitBuffer.data(),
                                                          Tables_.BitBufferSize, subtitle);
    if (size < 0)
        throw FFmpegException("Subtitle encoding failed");
    std::unique_ptr<AVPacket, TPacketFree> packet(AVCodecStubs.av_packet_alloc());
    if (!packet || AVCodecStubs.av_new_packet(packet.get(), size) < 0)
        throw FFmpegException("av_mallocz fail");
    std::copy_n(Tables_.BitBuffer.data(), size, packet->data);
    const AVRational base = ost.Stream->time_base;
    const int64_t start = subtitle->pts + int64_t(subtitle->start_display_time) * 1000;
    packet->stream_index = ost.Index;
    packet->pts = packet->dts = AVUtilStubs.av_rescale_q(start - Options_.StartTime, Micro, base);
    packet->duration = AVUtilStubs.av_rescale_q(
        int64_t(subtitle->end_display_time - subtitle->start_display_time) * 1000, Micro, base);
    WritePacket(ost, packet.get());
    ++ost.FrameNumber;
}

void TCustomFFmpeg::DrainEncoders(int position) {
    for (TOutStream& ost : Tables_.OutStreams) {
        if (ost.SourceIndex != position || !ost.EncodingNeeded)
            continue;
        const AVMediaType type = ost.Config->Codec->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO && ost.Resampler != nullptr) {
            // A rate change keeps a few samples back until it is told the input ended.
            ResampleIntoFifo(ost, nullptr, 0, 4096, Options_.AudioVolume);
            EncodeAudioFifo(ost, true);
        }
        if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO)
            EncodeFrame(ost, nullptr);
    }
}

} // namespace cw

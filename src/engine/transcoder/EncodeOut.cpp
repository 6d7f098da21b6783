// Handing frames to the encoders and their packets to the output. Video (VideoOut.cpp) and
// audio (AudioOut.cpp) take their own paths and arrive here as encoder frames.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/MyUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "util/Format.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace cw {
namespace {

struct TPacketFree {
    void operator()(AVPacket* packet) const { AVCodecStubs.av_packet_free(&packet); }
};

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
        // A video encoder ticks once per frame, but most leave the duration unset; without it
        // an MP4 edit list ends at the last frame's start and players never show that frame.
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0)
            packet->duration = 1;
        AVCodecStubs.av_packet_rescale_ts(packet.get(), enc->time_base, ost.Stream->time_base);
        packet->time_base = ost.Stream->time_base;
        if (ost.LogFile != nullptr && enc->stats_out != nullptr)
            MyUtilStubs.my_fprintf(ost.LogFile, "%s", enc->stats_out);
        WritePacket(ost, packet.get());
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        throw FFmpegException(failure);
}

void TCustomFFmpeg::DrainEncoders(int position) {
    for (TOutStream& ost : Tables_.OutStreams) {
        if (ost.SourceIndex != position || !ost.EncodingNeeded)
            continue;
        const AVMediaType type = ost.Config->Codec->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO)
            FlushAudio(ost);
        if (type == AVMEDIA_TYPE_VIDEO)
            FlushVideoFilters(ost); // pictures a filter graph still holds
        if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO)
            EncodeFrame(ost, nullptr);
    }
}

} // namespace cw

// SubtitleOut: one decoded subtitle of an input stream becomes the packets of an encoded
// subtitle stream.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace cw {
namespace {

const AVRational Micro{1, 1000000};
// Room for one encoded subtitle; bitmap subtitles of a full picture fit.
constexpr int SubtitleBufferSize = 1048576;

struct TPacketFree {
    void operator()(AVPacket* packet) const { AVCodecStubs.av_packet_free(&packet); }
};

} // namespace

void TCustomFFmpeg::SubtitleOut(TOutStream& ost, TInStream&, AVSubtitle* subtitle, int64_t) {
    AVCodecContext* enc = ost.Config->Codec;
    if (subtitle->pts == AV_NOPTS_VALUE) {
        if (Options_.ExitOnError)
            throw FFmpegException("Subtitle packets must have a pts");
        Log(this, llError, "Subtitle packets must have a pts");
        return;
    }
    // Each call has a buffer of its own: parallel conversions must not share one.
    std::vector<uint8_t> buffer(SubtitleBufferSize);
    // The display times become relative to the packet's own time.
    const int64_t start = subtitle->pts + int64_t(subtitle->start_display_time) * 1000;
    const uint32_t duration = subtitle->end_display_time - subtitle->start_display_time;
    AVSubtitle shown = *subtitle;
    shown.start_display_time = 0;
    shown.end_display_time = duration;
    // DVB subtitles stay on screen until a second, empty subtitle clears them.
    const bool dvb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    const AVRational base = ost.Stream->time_base;
    for (int i = 0; i < (dvb ? 2 : 1); ++i) {
        AVSubtitle encoded = shown;
        if (i == 1)
            encoded.num_rects = 0;
        const int size =
            AVCodecStubs.avcodec_encode_subtitle(enc, buffer.data(), SubtitleBufferSize, &encoded);
        if (size < 0)
            throw FFmpegException("Subtitle encoding failed");
        std::unique_ptr<AVPacket, TPacketFree> packet(AVCodecStubs.av_packet_alloc());
        if (!packet || AVCodecStubs.av_new_packet(packet.get(), size) < 0)
            throw FFmpegException("av_mallocz fail");
        std::copy_n(buffer.data(), size, packet->data);
        const int64_t at = start + (i == 1 ? int64_t(duration) * 1000 : 0);
        packet->stream_index = ost.Index;
        packet->pts = packet->dts = AVUtilStubs.av_rescale_q(at - Options_.StartTime, Micro, base);
        if (!dvb || i == 0)
            packet->duration = AVUtilStubs.av_rescale_q(int64_t(duration) * 1000, Micro, base);
        WritePacket(ost, packet.get());
    }
    ++ost.FrameNumber;
}

} // namespace cw

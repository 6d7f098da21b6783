// Stream copy: a packet goes to its output unchanged but re-timed into the output stream's
// time base, with the start time taken off.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"

namespace cw {

void TCustomFFmpeg::CopyPacket(TOutStream& ost, const TInStream& ist, const AVPacket& packet) {
    // A copy that began on a key frame plays from its first packet; what comes before the
    // first key frame cannot be decoded and is left out unless asked for.
    if (ost.FrameNumber == 0 && !(packet.flags & AV_PKT_FLAG_KEY) &&
        Options_.CopyInitialNonKeyFrames == 0)
        return;
    const AVRational micro{1, 1000000};
    const AVRational inBase = ist.Stream->time_base;
    const AVRational outBase = ost.Stream->time_base;
    const int64_t start = AVUtilStubs.av_rescale_q(Options_.StartTime, micro, outBase);
    if (ost.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        ++ost.SyncOpts;

    AVPacket* out = AVCodecStubs.av_packet_alloc();
    if (out == nullptr || AVCodecStubs.av_packet_ref(out, &packet) < 0) {
        AVCodecStubs.av_packet_free(&out);
        throw FFmpegException("av_mallocz fail");
    }
    out->stream_index = ost.Index;
    out->pts = packet.pts != AV_NOPTS_VALUE
                   ? AVUtilStubs.av_rescale_q(packet.pts, inBase, outBase) - start
                   : AV_NOPTS_VALUE;
    // Without a decoding time stamp the input clock tells where the packet stands.
    out->dts = (packet.dts != AV_NOPTS_VALUE ? AVUtilStubs.av_rescale_q(packet.dts, inBase, outBase)
                                             : AVUtilStubs.av_rescale_q(ist.Pts, micro, outBase)) -
               start;
    out->duration = AVUtilStubs.av_rescale_q(packet.duration, inBase, outBase);
    out->time_base = outBase;
    try {
        WritePacket(ost, out);
    } catch (...) {
        AVCodecStubs.av_packet_free(&out);
        throw;
    }
    AVCodecStubs.av_packet_free(&out);
    ++ost.FrameNumber;
}

} // namespace cw

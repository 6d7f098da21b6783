// Writing packets: every packet of a run, copied or encoded, passes its stream's bitstream
// filters and reaches the muxer through WritePacket. At the end of a run the filters give up
// what they still hold (FlushWriteChains) before the trailer is written.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "log/FFmpegLogger.h"
#include "util/Format.h"

#include <algorithm>
#include <memory>

namespace cw {
namespace {

void FreeFilter(AVBSFContext* filter) {
    AVCodecStubs.av_bsf_free(&filter);
}

struct TPacketFree {
    void operator()(AVPacket* packet) const { AVCodecStubs.av_packet_free(&packet); }
};

} // namespace

void TCustomFFmpeg::OpenWriteChains() {
    for (size_t p = 0; p < Tables_.OutStreams.size(); ++p) {
        TOutStream& ost = Tables_.OutStreams[p];
        // Joined groups share the output's streams, and so its filters' state.
        const size_t group = size_t(Tables_.GroupSize);
        if (JoinActive_ && group > 0 && p >= group) {
            ost.WriteChain = Tables_.OutStreams[p % group].WriteChain;
            continue;
        }
        AVCodecParameters* parameters = ost.Stream->codecpar;
        AVRational timeBase = ost.Stream->time_base;
        for (const AVBitStreamFilter* kind : ost.Config->BitstreamFilters) {
            AVBSFContext* raw = nullptr;
            if (AVCodecStubs.av_bsf_alloc(kind, &raw) < 0)
                throw FFmpegException("av_mallocz fail");
            std::shared_ptr<AVBSFContext> filter(raw, FreeFilter);
            if (AVCodecStubs.avcodec_parameters_copy(filter->par_in, parameters) < 0)
                throw FFmpegException("av_mallocz fail");
            filter->time_base_in = timeBase;
            const int result = AVCodecStubs.av_bsf_init(raw);
            if (result < 0)
                throw FFmpegException(WriteErrorText(
                    Format("%s failed for stream %d", kind->name, ost.Index), result));
            parameters = filter->par_out;
            timeBase = filter->time_base_out;
            ost.WriteChain.push_back(std::move(filter));
        }
    }
}

void TCustomFFmpeg::WritePacket(TOutStream& ost, AVPacket* packet) {
    // An empty packet would read as the end of the stream to a filter; it has nothing to filter.
    const bool empty = packet->data == nullptr && packet->side_data_elems == 0;
    FilterPacket(ost, empty ? ost.WriteChain.size() : 0, packet);
}

// Sends packet into the filter at level (none: tells it the stream has ended) and passes on
// whatever comes out; past the last filter the packet goes to the muxer. A filter may hold
// packets back or split one into several. The packet is left empty.
void TCustomFFmpeg::FilterPacket(TOutStream& ost, size_t level, AVPacket* packet) {
    if (level == ost.WriteChain.size()) {
        if (packet == nullptr)
            return;
        // A filter may hand its packets out in a time base of its own (one sample, for
        // rechunked sound); the muxer reads them in the stream's.
        if (level > 0)
            AVCodecStubs.av_packet_rescale_ts(packet, ost.WriteChain.back()->time_base_out,
                                              ost.Stream->time_base);
        MuxPacket(ost, packet);
        return;
    }
    AVBSFContext* filter = ost.WriteChain[level].get();
    int result = AVCodecStubs.av_bsf_send_packet(filter, packet);
    if (result < 0) {
        ReportFilterFailure(ost, *filter, result);
        // The filter refused the packet untouched; it goes on unfiltered rather than lost.
        if (packet != nullptr)
            FilterPacket(ost, level + 1, packet);
        return;
    }
    std::unique_ptr<AVPacket, TPacketFree> out(AVCodecStubs.av_packet_alloc());
    if (!out)
        throw FFmpegException("av_mallocz fail");
    while ((result = AVCodecStubs.av_bsf_receive_packet(filter, out.get())) >= 0)
        FilterPacket(ost, level + 1, out.get());
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        ReportFilterFailure(ost, *filter, result);
}

void TCustomFFmpeg::ReportFilterFailure(const TOutStream& ost, const AVBSFContext& filter,
                                        int result) {
    const AVCodec* codec = ost.Config->Codec != nullptr ? ost.Config->Codec->codec : nullptr;
    const std::string failure =
        WriteErrorText(Format("%s failed for stream %d, codec %s", filter.filter->name, ost.Index,
                              codec != nullptr ? codec->name : "copy"),
                       result);
    if (Options_.ExitOnError)
        throw FFmpegException(failure);
    Log(this, llError, failure);
}

void TCustomFFmpeg::MuxPacket(TOutStream& ost, AVPacket* packet) {
    // The end of the packet, not its start, tells how far the stream has got: a stream whose
    // last packet starts at 0.96 s and lasts 0.04 s is 1 s long, and a joined input continues
    // from there.
    const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (stamp != AV_NOPTS_VALUE)
        ost.LastDts = stamp + std::max<int64_t>(packet->duration, 0);
    NoteWrittenPacket(ost, *packet);
    const int result =
        AVFormatStubs.av_interleaved_write_frame(OutputFiles_[size_t(ost.FileIndex)], packet);
    AVCodecStubs.av_packet_unref(packet);
    if (result < 0)
        throw FFmpegException(WriteErrorText("av_interleaved_write_frame()", result));
}

void TCustomFFmpeg::FlushWriteChains() {
    // Joined groups share one chain per output stream; group 0 holds each once.
    const size_t streams = JoinActive_
                               ? std::min(Tables_.OutStreams.size(), size_t(Tables_.GroupSize))
                               : Tables_.OutStreams.size();
    for (size_t p = 0; p < streams; ++p) {
        TOutStream& ost = Tables_.OutStreams[p];
        // Each filter in turn learns of the end once everything before it has come through.
        for (size_t level = 0; level < ost.WriteChain.size(); ++level)
            FilterPacket(ost, level, nullptr);
    }
}

} // namespace cw

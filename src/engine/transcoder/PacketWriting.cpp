// Writing packets: every packet of a run, copied or encoded, passes its stream's bitstream
// filters and reaches the muxer through WritePacket.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "log/FFmpegLogger.h"
#include "util/Format.h"

namespace cw {
namespace {

void FreeFilter(AVBSFContext* filter) {
    AVCodecStubs.av_bsf_free(&filter);
}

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
            AVCodecStubs.avcodec_parameters_copy(filter->par_in, parameters);
            filter->time_base_in = timeBase;
            const int result = AVCodecStubs.av_bsf_init(raw);
            if (result < 0)
                throw FFmpegException(
                    ErrorText(Format("%s failed for stream %d", kind->name, ost.Index), result));
            parameters = filter->par_out;
            timeBase = filter->time_base_out;
            ost.WriteChain.push_back(std::move(filter));
        }
    }
}

void TCustomFFmpeg::WritePacket(TOutStream& ost, AVPacket* packet) {
    AVFormatContext* file = OutputFiles_[size_t(ost.FileIndex)];
    // A filter may hold packets back or split one into several; each filter passes what it
    // gives on to the next, and whatever leaves the last one is written.
    auto pass = [&](auto& self, size_t level, AVPacket* current) -> void {
        if (level == ost.WriteChain.size()) {
            if (current->dts != AV_NOPTS_VALUE)
                ost.LastDts = current->dts;
            else if (current->pts != AV_NOPTS_VALUE)
                ost.LastDts = current->pts;
            const int result = AVFormatStubs.av_interleaved_write_frame(file, current);
            AVCodecStubs.av_packet_unref(current);
            if (result < 0)
                throw FFmpegException(ErrorText("av_interleaved_write_frame()", result));
            return;
        }
        AVBSFContext* filter = ost.WriteChain[level].get();
        int result = AVCodecStubs.av_bsf_send_packet(filter, current);
        AVCodecStubs.av_packet_unref(current);
        while (result >= 0) {
            result = AVCodecStubs.av_bsf_receive_packet(filter, current);
            if (result >= 0)
                self(self, level + 1, current);
        }
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            const AVCodec* codec =
                ost.Config->Codec != nullptr ? ost.Config->Codec->codec : nullptr;
            const std::string failure =
                ErrorText(Format("%s failed for stream %d, codec %s", filter->filter->name,
                                 ost.Index, codec != nullptr ? codec->name : "copy"),
                          result);
            if (Options_.ExitOnError)
                throw FFmpegException(failure);
            Log(this, llError, failure);
        }
    };
    pass(pass, 0, packet);
}

} // namespace cw

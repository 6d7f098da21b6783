// Opening the run's encoders and decoders, and closing whatever is still open.
//
// Every open and close happens under CodecLock, and a codec joins its open list while the lock
// is still held, so a run that ends by an exception at any point can close exactly what it
// opened. Encoder contexts belong to the output streams (TOutStreamConfig), which free them
// when the job is released; here they are only closed. Decoder contexts belong to the run's
// input stream table.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "util/CodecLock.h"
#include "util/Format.h"

#include <algorithm>

extern "C" {
#include <libavutil/opt.h>
}

namespace cw {
namespace {

// The option flag of the media type, for picking the options that apply to a codec.
int MediaOptionFlag(AVMediaType type) {
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return AV_OPT_FLAG_VIDEO_PARAM;
    case AVMEDIA_TYPE_AUDIO:
        return AV_OPT_FLAG_AUDIO_PARAM;
    case AVMEDIA_TYPE_SUBTITLE:
        return AV_OPT_FLAG_SUBTITLE_PARAM;
    default:
        return 0;
    }
}

} // namespace

const AVCodec* TCustomFFmpeg::ForcedDecoder(int position) const {
    // Opening the inputs gave every stream but data streams a slot.
    size_t slot = 0;
    for (int p = 0; p < position; ++p)
        if (Tables_.InStreams[size_t(p)].Stream->codecpar->codec_type != AVMEDIA_TYPE_DATA)
            ++slot;
    const bool hasSlot =
        Tables_.InStreams[size_t(position)].Stream->codecpar->codec_type != AVMEDIA_TYPE_DATA;
    return hasSlot && slot < InputDecoders_.size() ? InputDecoders_[slot] : nullptr;
}

void TCustomFFmpeg::OpenEncoders() {
    // Joined groups share the encoders of group 0.
    const size_t count = JoinActive_
                             ? std::min(Tables_.OutStreams.size(), size_t(Tables_.GroupSize))
                             : Tables_.OutStreams.size();
    // No allocation under the lock: an encoder that opened must make it into the list.
    Tables_.OpenEncoders.reserve(Tables_.OpenEncoders.size() + count);
    for (size_t i = 0; i < count; ++i) {
        TOutStream& ost = Tables_.OutStreams[i];
        if (!ost.EncodingNeeded)
            continue;
        AVCodecContext* enc = ost.Config->Codec;
        const std::string type = MediaTypeName(enc->codec_type);
        auto fail = [&](const std::string& failure) {
            DumpStreamMapping();
            Log(this, llError, failure);
            throw FFmpegException(failure);
        };
        const AVCodec* encoder = ost.Config->Encoder != nullptr
                                     ? ost.Config->Encoder
                                     : AVCodecStubs.avcodec_find_encoder(enc->codec_id);
        if (encoder == nullptr)
            fail(Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                        int(enc->codec_id), ost.FileIndex, ost.Index, type.c_str()));
        if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE)
            PrepareSubtitleEncoder(ost);
        bool opened;
        {
            std::lock_guard lock(CodecLock());
            opened = AVCodecStubs.avcodec_open2(enc, encoder, nullptr) >= 0;
            if (opened)
                Tables_.OpenEncoders.push_back(enc);
        }
        if (!opened)
            fail(Format("Error while opening encoder for output stream #%d.%d (%s) - maybe "
                        "incorrect parameters such as bit_rate, rate, width or height",
                        ost.FileIndex, ost.Index, type.c_str()));
        // The encoder settles the frame size, the global header and perhaps its time base
        // only when it opens; the muxer must see them.
        if (AVCodecStubs.avcodec_parameters_from_context(ost.Stream->codecpar, enc) < 0)
            throw FFmpegException("av_mallocz fail");
        if (enc->time_base.num > 0 && enc->time_base.den > 0)
            ost.Stream->time_base = enc->time_base;
        Tables_.GlobalHeaderTotal += enc->extradata_size;
    }
}

void TCustomFFmpeg::PrepareSubtitleEncoder(TOutStream& ost) {
    AVCodecContext* enc = ost.Config->Codec;
    const TInStream& ist = Tables_.InStreams[size_t(ost.SourceIndex)];
    if (!SubtitleKindsFit(ist.Stream->codecpar->codec_id, enc->codec_id)) {
        const std::string failure = Format(
            "Subtitles of input stream #%d.%d cannot be re-encoded for output stream #%d.%d: "
            "only text to text and pictures to pictures can be",
            ist.FileIndex, ist.Index, ost.FileIndex, ost.Index);
        Log(this, llError, failure);
        throw FFmpegException(failure);
    }
    OpenDecoder(ost.SourceIndex);
    const AVCodecContext* dec = ist.Decoder;
    if (enc->subtitle_header == nullptr && dec->subtitle_header_size > 0) {
        enc->subtitle_header =
            static_cast<uint8_t*>(AVUtilStubs.av_mallocz(size_t(dec->subtitle_header_size) + 1));
        if (enc->subtitle_header == nullptr)
            throw FFmpegException("av_mallocz fail");
        std::copy_n(dec->subtitle_header, dec->subtitle_header_size, enc->subtitle_header);
        enc->subtitle_header_size = dec->subtitle_header_size;
    }
    // Decoded subtitles carry their times in microseconds.
    if (enc->time_base.num <= 0 || enc->time_base.den <= 0)
        enc->time_base = {1, 1000000};
}

void TCustomFFmpeg::OpenDecoders() {
    Tables_.OpenDecoders.reserve(Tables_.InStreams.size()); // no allocation under the lock
    for (size_t position = 0; position < Tables_.InStreams.size(); ++position)
        if (Tables_.InStreams[position].DecodingNeeded)
            OpenDecoder(int(position));
}

void TCustomFFmpeg::OpenDecoder(int position) {
    if (std::find(Tables_.OpenDecoders.begin(), Tables_.OpenDecoders.end(), position) !=
        Tables_.OpenDecoders.end())
        return;
    Tables_.OpenDecoders.reserve(Tables_.InStreams.size()); // no allocation under the lock
    TInStream& ist = Tables_.InStreams[size_t(position)];
    AVCodecContext* dec = ist.Decoder;
    const std::string type = MediaTypeName(dec->codec_type);
    auto fail = [&](const std::string& failure) {
        DumpStreamMapping();
        Log(this, llError, failure);
        throw FFmpegException(failure);
    };
    const AVCodec* decoder = ForcedDecoder(position);
    if (decoder == nullptr)
        decoder = AVCodecStubs.avcodec_find_decoder(dec->codec_id);
    if (decoder == nullptr)
        fail(Format("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
                    int(dec->codec_id), ist.FileIndex, ist.Index, type.c_str()));
    // Decoding options set by the job reach the decoder here, as it is about to open.
    const int flags = AV_OPT_FLAG_DECODING_PARAM | MediaOptionFlag(dec->codec_type);
    void* options = dec->codec_type >= 0 && dec->codec_type < OptionMediaTypes
                        ? LibraryOptions_.Codec[size_t(dec->codec_type)]
                        : nullptr;
    ApplyContextOptions(LibraryOptions_, dec, options, flags);
    // Decoders take the conversion's share of the machine; their output is the same at any
    // thread count. Encoders keep the option's count. Video decoders may use frame threads,
    // which hold back one picture per extra thread; the loop times each picture by the packet
    // it came from (see DecoderDelay).
    dec->thread_count = DecoderThreads_;
    dec->thread_type =
        dec->codec_type == AVMEDIA_TYPE_VIDEO ? FF_THREAD_FRAME | FF_THREAD_SLICE : FF_THREAD_SLICE;
    bool opened;
    {
        std::lock_guard lock(CodecLock());
        opened = AVCodecStubs.avcodec_open2(dec, decoder, nullptr) >= 0;
        if (opened)
            Tables_.OpenDecoders.push_back(int32_t(position));
    }
    if (!opened)
        fail(Format("Error while opening decoder for input stream #%d.%d (%s)", ist.FileIndex,
                    ist.Index, type.c_str()));
    ist.DecoderDelay = (dec->active_thread_type & FF_THREAD_FRAME) != 0 ? dec->thread_count - 1 : 0;
}

void TCustomFFmpeg::ReleaseOpenCodecs() {
    for (AVCodecContext* enc : Tables_.OpenEncoders) {
        AVUtilStubs.av_freep(&enc->stats_in);
        std::lock_guard lock(CodecLock());
        AVCodecStubs.avcodec_close(enc);
    }
    Tables_.OpenEncoders.clear();
    std::lock_guard lock(CodecLock());
    for (int32_t position : Tables_.OpenDecoders)
        AVCodecStubs.avcodec_free_context(&Tables_.InStreams[size_t(position)].Decoder);
    Tables_.OpenDecoders.clear();
}

} // namespace cw

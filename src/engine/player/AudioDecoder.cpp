/*
 * Decodes the audio stream for the output callback. NextChunk takes frames from the codec and
 * converts each one through a resampler. PrepareConverter rebuilds that resampler whenever a
 * frame's format, rate or channel layout changes. When the codec has no frame ready, NextChunk
 * feeds it a packet from the queue. A flush resets the codec and sets PlayFrom_, and SkipToLanding
 * then trims or drops chunks until one reaches that time. A chunk's data points into Output_, so
 * it holds only until the next frame is converted.
 */
#include "player/AudioDecoder.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/SwResampleStubs.h"
#include "log/FFmpegLogger.h"
#include "player/PlayContext.h"
#include "util/Format.h"

namespace cw {

TAudioDecoder::TAudioDecoder(TPlayContext& context, int outRate, int outChannels)
    : Context_(context), Codec_(context.Audio.Codec), OutRate_(outRate), OutChannels_(outChannels) {
    // Either allocation may fail; Ready() reports it, and OpenAudioOutput closes the output when
    // it does.
    Packet_ = AVCodecStubs.av_packet_alloc();
    Frame_ = AVUtilStubs.av_frame_alloc();
}

TAudioDecoder::~TAudioDecoder() {
    AVCodecStubs.av_packet_free(&Packet_);
    AVUtilStubs.av_frame_free(&Frame_);
    SwResampleStubs.swr_free(&Converter_);
    AVUtilStubs.av_channel_layout_uninit(&InLayout_);
}

TChunkResult TAudioDecoder::NextChunk(TAudioChunk& chunk) {
    for (;;) {
        // Paused: silence at once, and frames still inside the decoder wait for the resume.
        if (Context_.Paused.load())
            return TChunkResult::None;
        // Zero means a frame was taken; EAGAIN, end of stream or an error all fall through to
        // feeding a packet.
        if (AVCodecStubs.avcodec_receive_frame(Codec_, Frame_) == 0) {
            int bytes = 0;
            const bool converted = Convert(*Frame_, bytes);
            // The timestamp is read before the unref, which resets the frame's fields.
            const int64_t pts = Frame_->best_effort_timestamp;
            AVUtilStubs.av_frame_unref(Frame_);
            if (!converted || bytes <= 0)
                continue;
            chunk.Data = Output_.data();
            chunk.Size = bytes;
            chunk.HasTime = pts != AV_NOPTS_VALUE;
            // For example, pts 90000 in a 1/90000 time base gives 1.0 s.
            chunk.Time = chunk.HasTime ? double(pts) * av_q2d(Context_.Audio.Stream->time_base) : 0;
            if (!SkipToLanding(chunk))
                continue;
            // bytes / 2 counts 16-bit samples over all channels, not sample frames.
            if (Context_.ShowWaveform)
                Context_.Waveform.Store(reinterpret_cast<const int16_t*>(Output_.data()),
                                        bytes / 2);
            return TChunkResult::Chunk;
        }
        TChunkResult none;
        // FeedPacket sets none only when it returns false.
        if (!FeedPacket(none))
            return none;
    }
}

bool TAudioDecoder::FeedPacket(TChunkResult& none) {
    // The queue is asked without waiting, because the audio callback must not block.
    switch (Context_.AudioQueue.Get(Packet_, false)) {
    case TQueueTake::Aborted:
        none = TChunkResult::Aborted;
        return false;
    case TQueueTake::Empty:
        none = TChunkResult::None;
        return false;
    case TQueueTake::Flush:
        AVCodecStubs.avcodec_flush_buffers(Codec_);
        // Frames after a flush belong to the new place, so sound before the landing time is cut
        // from them.
        PlayFrom_ = Context_.LandingSeconds();
        return true;
    case TQueueTake::Packet:
        break;
    }
    const int result = AVCodecStubs.avcodec_send_packet(Codec_, Packet_);
    AVCodecStubs.av_packet_unref(Packet_);
    // The packet is released whatever the result; the loop goes on and asks the codec for a frame
    // again.
    if (result < 0 && result != AVERROR(EAGAIN))
        Log(&Context_.Owner, llInfo, "avcodec_decode_audio2() failed");
    return true;
}

bool TAudioDecoder::SkipToLanding(TAudioChunk& chunk) {
    if (PlayFrom_ == -INFINITY)
        return true;
    const int frameBytes = OutChannels_ * 2;
    // Integer division drops any partial sample frame from the length.
    const double length = double(chunk.Size / frameBytes) / OutRate_;
    // A chunk without a time cannot be placed: the sound goes on from there.
    if (!chunk.HasTime || chunk.Time >= PlayFrom_) {
        PlayFrom_ = -INFINITY;
        return true;
    }
    // The whole chunk lies before the landing point, so it is dropped and PlayFrom_ stays set.
    if (chunk.Time + length <= PlayFrom_)
        return false;
    // At 48 kHz stereo, a chunk at 10.00 s with PlayFrom_ 10.01 loses lround(480.0) = 480 frames
    // of 4 bytes, which is 1920 bytes.
    const int cut = int(std::lround((PlayFrom_ - chunk.Time) * OutRate_)) * frameBytes;
    chunk.Data += cut;
    chunk.Size -= cut;
    chunk.Time = PlayFrom_;
    PlayFrom_ = -INFINITY;
    return chunk.Size > 0;
}

bool TAudioDecoder::PrepareConverter(const AVFrame& frame) {
    if (Converter_ && frame.format == InFormat_ && frame.sample_rate == InRate_ &&
        AVUtilStubs.av_channel_layout_compare(&frame.ch_layout, &InLayout_) == 0)
        return true;
    SwResampleStubs.swr_free(&Converter_);
    AVUtilStubs.av_channel_layout_uninit(&InLayout_);
    // Cleared before the rebuild, so a failed rebuild leaves nothing that the next frame could
    // match.
    InFormat_ = -1;

    AVChannelLayout inLayout{}, outLayout{};
    // A decoder that does not say which channels it has gets the usual layout for the count.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        AVUtilStubs.av_channel_layout_default(&inLayout, frame.ch_layout.nb_channels);
    else
        AVUtilStubs.av_channel_layout_copy(&inLayout, &frame.ch_layout);
    AVUtilStubs.av_channel_layout_default(&outLayout, OutChannels_);
    const int made = SwResampleStubs.swr_alloc_set_opts2(
        &Converter_, &outLayout, AV_SAMPLE_FMT_S16, OutRate_, &inLayout,
        AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
    AVUtilStubs.av_channel_layout_uninit(&outLayout);
    if (made < 0 || SwResampleStubs.swr_init(Converter_) < 0) {
        SwResampleStubs.swr_free(&Converter_);
        AVUtilStubs.av_channel_layout_uninit(&inLayout);
        const char* from = AVUtilStubs.av_get_sample_fmt_name(AVSampleFormat(frame.format));
        Log(&Context_.Owner, llError,
            Format("Cannot convert %s sample format to %s sample format", from ? from : "none",
                   AVUtilStubs.av_get_sample_fmt_name(AV_SAMPLE_FMT_S16)));
        return false;
    }
    AVUtilStubs.av_channel_layout_uninit(&inLayout);
    // Kept as the frame gave it, for the comparison with the next frames.
    AVUtilStubs.av_channel_layout_copy(&InLayout_, &frame.ch_layout);
    InFormat_ = frame.format;
    InRate_ = frame.sample_rate;
    return true;
}

bool TAudioDecoder::Convert(const AVFrame& frame, int& bytes) {
    bytes = 0;
    if (!PrepareConverter(frame))
        return false;
    // This is an upper bound that includes samples the resampler still holds from earlier frames.
    const int room = SwResampleStubs.swr_get_out_samples(Converter_, frame.nb_samples);
    // No output is possible yet; this is success with zero bytes, which NextChunk skips.
    if (room <= 0)
        return true;
    // Grows to the largest frame seen and then stays: no allocation per callback.
    const size_t frameBytes = size_t(OutChannels_) * 2;
    if (Output_.size() < size_t(room) * frameBytes)
        Output_.resize(size_t(room) * frameBytes);
    uint8_t* out[1] = {Output_.data()};
    const int samples = SwResampleStubs.swr_convert(
        Converter_, out, room, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (samples < 0) {
        Log(&Context_.Owner, llError, "av_audio_convert() failed");
        return false;
    }
    // For example, 1024 samples in stereo give 4096 bytes.
    bytes = samples * int(frameBytes);
    return true;
}

} // namespace cw

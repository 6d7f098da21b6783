// OutputPacket: one packet of an input stream is decoded when an output needs its data, the
// input clock (Pts, NextPts) moves on, and every output stream fed by it gets the result —
// decoded data for the encoders, the packet itself for copies.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace cw {
namespace {

const AVRational Micro{1, 1000000};

struct TFrameFree {
    void operator()(AVFrame* frame) const { AVUtilStubs.av_frame_free(&frame); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;

// How long one video frame lasts, in microseconds; 0 when the rate is unknown.
int64_t FrameDuration(const TInStream& ist, int repeat) {
    AVRational rate = ist.Stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = ist.Stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    return 1000000LL * rate.den * (2 + repeat) / (2LL * rate.num);
}

// How far a packet that is not decoded moves the input clock.
int64_t PacketDuration(const TInStream& ist, const AVPacket& packet) {
    if (packet.duration > 0)
        return AVUtilStubs.av_rescale_q(packet.duration, ist.Stream->time_base, Micro);
    const AVCodecParameters* parameters = ist.Stream->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && parameters->sample_rate > 0)
        return 1000000LL * parameters->frame_size / parameters->sample_rate;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
        return FrameDuration(ist, 0);
    return 0;
}

// A decoded frame's time in microseconds of the input clock (offsets applied), or
// AV_NOPTS_VALUE.
int64_t FrameTime(const TInStream& ist, const AVFrame& frame) {
    const int64_t stamp =
        frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    return stamp == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                   : AVUtilStubs.av_rescale_q(stamp, ist.Stream->time_base, Micro);
}

// Sets the input clock to a packet's time, as each packet does when it goes in.
void MoveClockTo(TInStream& ist, int64_t packetTime) {
    if (packetTime != AV_NOPTS_VALUE)
        ist.Pts = ist.NextPts = packetTime;
}

// The clock moves by the packet whose pictures come out next: the one going in, or for a
// decoder on frame threads the one DecoderDelay packets earlier. So the pictures get the
// times they get at one thread. When the decoder is drained, each picture that comes out
// takes the next held packet's time.
void MoveClockForPacket(TInStream& ist, const AVPacket* packet) {
    if (packet == nullptr)
        return;
    const int64_t time = packet->dts != AV_NOPTS_VALUE
                             ? AVUtilStubs.av_rescale_q(packet->dts, ist.Stream->time_base, Micro)
                             : AV_NOPTS_VALUE;
    if (ist.DecoderDelay == 0) {
        MoveClockTo(ist, time);
        return;
    }
    ist.HeldPacketTimes.push_back(time);
    if (ist.HeldPacketTimes.size() > size_t(ist.DecoderDelay)) {
        MoveClockTo(ist, ist.HeldPacketTimes.front());
        ist.HeldPacketTimes.pop_front();
    }
}

void MoveClockForDrainedPicture(TInStream& ist) {
    if (ist.HeldPacketTimes.empty())
        return;
    MoveClockTo(ist, ist.HeldPacketTimes.front());
    ist.HeldPacketTimes.pop_front();
}

// Leaves out the first count samples of an audio frame. Only the frame's view moves; its
// buffers stay as the decoder made them.
void DropLeadingSamples(AVFrame& frame, int count) {
    const int bytes = AVUtilStubs.av_get_bytes_per_sample(AVSampleFormat(frame.format));
    const bool planar = AVUtilStubs.av_sample_fmt_is_planar(AVSampleFormat(frame.format)) != 0;
    const int channels = frame.ch_layout.nb_channels;
    const int planes = planar ? channels : 1;
    const int step = count * bytes * (planar ? 1 : channels);
    for (int p = 0; p < planes; ++p) {
        frame.extended_data[p] += step;
        if (p < AV_NUM_DATA_POINTERS)
            frame.data[p] = frame.extended_data[p];
    }
    frame.nb_samples -= count;
}

} // namespace

// Decoded frames outside the range to convert are left out before they reach an encoder: at
// the start, those an input opened at a start time read from the key frame before it; at the
// end, those past the output length ("t"). A sound frame that straddles either edge keeps
// only its samples inside, so the output covers the range within a sample for sound and a
// frame for pictures, whatever the encoders hold back. False when the frame lies outside.
bool TCustomFFmpeg::TrimToRange(TInStream& ist, AVFrame& frame) {
    const int64_t time = FrameTime(ist, frame);
    if (time == AV_NOPTS_VALUE)
        return true;
    const bool audio = ist.Decoder->codec_type == AVMEDIA_TYPE_AUDIO && frame.sample_rate > 0;
    const int64_t end = Options_.RecordingTime == INT64_MAX
                            ? INT64_MAX
                            : Options_.StartTime + Options_.RecordingTime;
    if (time >= end)
        return false;
    if (audio && end != INT64_MAX) {
        const int64_t inside = AVUtilStubs.av_rescale(end - time, frame.sample_rate, 1000000);
        frame.nb_samples = int(std::min<int64_t>(frame.nb_samples, inside));
    }
    if (time >= 0 || !InputFiles_[size_t(ist.FileIndex)].CutBeforeStart)
        return true;
    if (!audio)
        return false;
    const int64_t early = AVUtilStubs.av_rescale(-time, frame.sample_rate, 1000000);
    if (early >= frame.nb_samples)
        return false;
    DropLeadingSamples(frame, int(early));
    ist.Pts += early * 1000000 / frame.sample_rate;
    return true;
}

double TCustomFFmpeg::SyncInputTime(const TOutStream& ost, int64_t start) const {
    return double(ost.SyncInput->Pts - start) / 1000000.0;
}

int TCustomFFmpeg::OutputPacket(int position, const AVPacket* packet) {
    TInStream& ist = Tables_.InStreams[size_t(position)];
    if (ist.NextPts == AV_NOPTS_VALUE)
        ist.NextPts = ist.Pts;
    MoveClockForPacket(ist, packet);

    // Hands what one pass produced to every output stream this input feeds.
    auto deliver = [&](AVFrame* frame, AVSubtitle* subtitle) {
        if (Options_.RateEmulation) {
            const int64_t ahead = ist.Pts - (AVUtilStubs.av_gettime() - ist.Start);
            if (ahead > 1000)
                std::this_thread::sleep_for(std::chrono::milliseconds(ahead / 1000));
        }
        if (Options_.StartTime != 0 && ist.Pts < Options_.StartTime)
            return; // before the start time: read for the clock, not written
        if (frame != nullptr && !TrimToRange(ist, *frame))
            return;
        if (frame != nullptr && ist.Decoder->codec_type == AVMEDIA_TYPE_VIDEO)
            PrepareVideoFrame(ist, frame);
        for (TOutStream& ost : Tables_.OutStreams) {
            if (ost.SourceIndex != position)
                continue;
            if (!ost.EncodingNeeded) {
                if (packet != nullptr)
                    CopyPacket(ost, ist, *packet);
                continue;
            }
            switch (ost.Config->Codec->codec_type) {
            case AVMEDIA_TYPE_AUDIO:
                if (frame != nullptr)
                    AudioOut(ost, ist, frame);
                break;
            case AVMEDIA_TYPE_VIDEO:
                if (frame != nullptr)
                    VideoOut(ost, ist, frame);
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                if (subtitle != nullptr)
                    SubtitleOut(ost, ist, subtitle,
                                packet != nullptr ? packet->pts : AV_NOPTS_VALUE);
                break;
            default:
                throw FFmpegException("invalid codec_type");
            }
        }
    };

    if (!ist.DecodingNeeded) {
        if (packet != nullptr) {
            ist.Pts = ist.NextPts;
            ist.NextPts += PacketDuration(ist, *packet);
            deliver(nullptr, nullptr);
        }
    } else if (ist.Decoder->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        if (packet != nullptr) {
            AVSubtitle subtitle{};
            int got = 0;
            if (AVCodecStubs.avcodec_decode_subtitle2(ist.Decoder, &subtitle, &got,
                                                      const_cast<AVPacket*>(packet)) < 0)
                return -1;
            if (got) {
                ist.Pts = ist.NextPts;
                try {
                    deliver(nullptr, &subtitle);
                } catch (...) {
                    AVCodecStubs.avsubtitle_free(&subtitle);
                    throw;
                }
                AVCodecStubs.avsubtitle_free(&subtitle);
            }
        }
    } else if (ist.Decoder->codec_type == AVMEDIA_TYPE_AUDIO ||
               ist.Decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        // One packet may give several frames or none; without a packet the decoder gives up
        // what it still holds.
        int result = AVCodecStubs.avcodec_send_packet(ist.Decoder, packet);
        if (result < 0 && result != AVERROR_EOF && result != AVERROR(EAGAIN))
            return -1;
        TFramePtr frame(AVUtilStubs.av_frame_alloc());
        if (!frame)
            throw FFmpegException("av_mallocz fail");
        while ((result = AVCodecStubs.avcodec_receive_frame(ist.Decoder, frame.get())) >= 0) {
            if (packet == nullptr)
                MoveClockForDrainedPicture(ist);
            ist.Pts = ist.NextPts;
            if (ist.Decoder->codec_type == AVMEDIA_TYPE_AUDIO && frame->sample_rate > 0)
                ist.NextPts += 1000000LL * frame->nb_samples / frame->sample_rate;
            else if (ist.Decoder->codec_type == AVMEDIA_TYPE_VIDEO)
                ist.NextPts += FrameDuration(ist, frame->repeat_pict);
            deliver(frame.get(), nullptr);
            AVUtilStubs.av_frame_unref(frame.get());
        }
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
            return -1;
    } else {
        return -1;
    }
    // Joined files share their encoders, which run on across the files and are drained once,
    // when the run ends.
    if (packet == nullptr && !JoinActive_)
        DrainEncoders(position);
    return 0;
}

} // namespace cw

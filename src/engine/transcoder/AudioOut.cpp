// The audio path: one decoded frame of an input stream on its way to the encoder of an output
// stream.
//
// The resampler turns every decoded frame, whatever its sample format, into interleaved signed
// 16-bit samples with the encoder's channels and rate, the form the rest of the path counts in:
// "vol" scales those samples, the synchronisation drops or adds them, and the FIFO holds them
// until a whole encoder frame has gathered. Only then does a frame take the encoder's own sample
// format (often planar float), through a second converter that changes nothing else.
//
// SyncOpts counts the output in samples of the encoder's rate. With "async" it counts what was
// encoded, and the distance between it and the input clock is closed by dropping samples,
// adding silence or stretching the resampler; without, it follows the input clock, so gaps in
// the input stay gaps in the time stamps.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/SwResampleStubs.h"
#include "log/FFmpegLogger.h"
#include "util/Format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace cw {
namespace {

constexpr AVSampleFormat FifoFormat = AV_SAMPLE_FMT_S16;
constexpr int FifoSampleBytes = 2;
// The most silence one frame may bring in (bytes of FIFO samples); a longer gap is closed over
// the next frames, so memory stays bounded whatever the input's time stamps say.
constexpr int MaxSilenceBytes = 131072;
// Deviations up to this many samples are left alone.
constexpr double SyncTolerance = 50.0;

struct TFrameFree {
    void operator()(AVFrame* frame) const { AVUtilStubs.av_frame_free(&frame); }
};

uint64_t LayoutMask(const AVChannelLayout& layout) {
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

// A converter from the input to interleaved 16-bit samples with the encoder's channels and rate.
// compensate: made ready for swr_set_compensation, so that stretching never re-initialises it.
// Input that does not name its channels gets the usual layout for its count from the library.
SwrContext* MakeResampler(AVCodecContext* enc, const AVFrame& frame, bool compensate) {
    SwrContext* resampler = nullptr;
    bool made = frame.sample_rate > 0 && frame.format >= 0 && frame.ch_layout.nb_channels > 0 &&
                SwResampleStubs.swr_alloc_set_opts2(
                    &resampler, &enc->ch_layout, FifoFormat, enc->sample_rate,
                    const_cast<AVChannelLayout*>(&frame.ch_layout), AVSampleFormat(frame.format),
                    frame.sample_rate, 0, nullptr) >= 0;
    if (made) {
        // A short filter with a low cutoff: cheap, and free of ringing near the new Nyquist.
        AVUtilStubs.av_opt_set_int(resampler, "filter_size", 16, 0);
        AVUtilStubs.av_opt_set_int(resampler, "phase_shift", 10, 0);
        AVUtilStubs.av_opt_set_int(resampler, "linear_interp", 0, 0);
        AVUtilStubs.av_opt_set(resampler, "cutoff", "0.8", 0);
        if (compensate)
            AVUtilStubs.av_opt_set_int(resampler, "flags", SWR_FLAG_RESAMPLE, 0);
        made = SwResampleStubs.swr_init(resampler) >= 0;
    }
    if (!made) {
        SwResampleStubs.swr_free(&resampler);
        throw FFmpegException(Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                                     frame.ch_layout.nb_channels, frame.sample_rate,
                                     enc->ch_layout.nb_channels, enc->sample_rate));
    }
    return resampler;
}

// A converter from FIFO samples to the encoder's sample format; layout and rate stay.
SwrContext* MakeReformatter(AVCodecContext* enc) {
    SwrContext* converter = nullptr;
    if (SwResampleStubs.swr_alloc_set_opts2(&converter, &enc->ch_layout, enc->sample_fmt,
                                            enc->sample_rate, &enc->ch_layout, FifoFormat,
                                            enc->sample_rate, 0, nullptr) < 0 ||
        SwResampleStubs.swr_init(converter) < 0) {
        SwResampleStubs.swr_free(&converter);
        const char* from = AVUtilStubs.av_get_sample_fmt_name(FifoFormat);
        const char* to = AVUtilStubs.av_get_sample_fmt_name(enc->sample_fmt);
        throw FFmpegException(Format("Cannot convert %s sample format to %s sample format",
                                     from ? from : "?", to ? to : "?"));
    }
    return converter;
}

// "vol": 256 leaves the samples alone; louder samples clip at the 16-bit range.
void ApplyVolume(int16_t* samples, size_t count, int32_t volume) {
    if (volume == 256)
        return;
    for (size_t i = 0; i < count; ++i) {
        const int v = (samples[i] * volume + 128) >> 8;
        samples[i] = int16_t(std::clamp(v, -32768, 32767));
    }
}

void WriteFifo(AVAudioFifo* fifo, const int16_t* samples, int count) {
    void* source = const_cast<int16_t*>(samples);
    if (count > 0 && AVUtilStubs.av_audio_fifo_write(fifo, &source, count) < count)
        throw FFmpegException("av_fifo_realloc2() failed");
}

void WriteSilence(AVAudioFifo* fifo, int64_t count, int channels) {
    if (count <= 0)
        return;
    const int64_t chunk = std::min<int64_t>(count, 4096);
    const std::vector<int16_t> zeros(size_t(chunk) * size_t(channels), 0);
    for (int64_t left = count; left > 0; left -= chunk)
        WriteFifo(fifo, zeros.data(), int(std::min(left, chunk)));
}

int64_t Truncated(double value) {
    return int64_t(std::trunc(value));
}

} // namespace

void TCustomFFmpeg::AudioConversionFailed() {
    if (Options_.ExitOnError)
        throw FFmpegException("av_audio_convert() failed");
    Log(this, llError, "av_audio_convert() failed");
}

void TCustomFFmpeg::PrepareResampler(TOutStream& ost, const AVFrame& frame) {
    AVCodecContext* enc = ost.Config->Codec;
    const uint64_t mask = LayoutMask(frame.ch_layout);
    if (ost.Resampler != nullptr &&
        (frame.format != ost.ResampleInFormat || frame.sample_rate != ost.ResampleInRate ||
         frame.ch_layout.nb_channels != ost.ResampleInChannels || mask != ost.ResampleInMask)) {
        // The input changed its form mid-stream: a converter made for the old form would read
        // the new frames wrongly. What the old one holds still belongs to the output.
        FlushResampler(ost);
        SwResampleStubs.swr_free(&ost.Resampler);
    }
    if (ost.Resampler != nullptr)
        return;
    if (enc->ch_layout.nb_channels != frame.ch_layout.nb_channels ||
        enc->sample_rate != frame.sample_rate)
        ost.AudioResample = 1;
    if (ost.AudioResample && frame.format != FifoFormat && Options_.Verbosity > 0)
        Log(this, llVerbose, "Warning, using s16 intermediate sample format for resampling");
    ost.Resampler = MakeResampler(enc, frame, Options_.AudioSyncMethod > 1);
    ost.ResampleInFormat = frame.format;
    ost.ResampleInRate = frame.sample_rate;
    ost.ResampleInChannels = frame.ch_layout.nb_channels;
    ost.ResampleInMask = mask;
}

int TCustomFFmpeg::Resample(TOutStream& ost, const uint8_t* const* data, int count) {
    const int channels = ost.Config->Codec->ch_layout.nb_channels;
    const int room = SwResampleStubs.swr_get_out_samples(ost.Resampler, count);
    if (room < 0) {
        AudioConversionFailed();
        return -1;
    }
    ost.AudioBuffer.resize(size_t(room) * size_t(channels) + 1);
    uint8_t* target = reinterpret_cast<uint8_t*>(ost.AudioBuffer.data());
    const int converted = SwResampleStubs.swr_convert(
        ost.Resampler, &target, room, const_cast<const uint8_t**>(data), data ? count : 0);
    if (converted < 0) {
        AudioConversionFailed();
        return -1;
    }
    ApplyVolume(ost.AudioBuffer.data(), size_t(converted) * size_t(channels), Options_.AudioVolume);
    return converted;
}

void TCustomFFmpeg::FlushResampler(TOutStream& ost) {
    if (ost.Resampler == nullptr)
        return;
    int converted;
    while ((converted = Resample(ost, nullptr, 0)) > 0)
        WriteFifo(ost.Fifo, ost.AudioBuffer.data(), converted);
}

void TCustomFFmpeg::TakeOverJoinedAudio(TOutStream& ost) {
    const size_t group = size_t(Tables_.GroupSize);
    const size_t position = size_t(&ost - Tables_.OutStreams.data());
    if (!JoinActive_ || group == 0 || position < group || ost.Resampler != nullptr)
        return;
    const int channels = ost.Config->Codec->ch_layout.nb_channels;
    for (size_t p = position % group; p < position; p += group) {
        TOutStream& earlier = Tables_.OutStreams[p];
        if (earlier.Fifo == nullptr)
            continue;
        FlushResampler(earlier);
        const int left = AVUtilStubs.av_audio_fifo_size(earlier.Fifo);
        ost.AudioBuffer.resize(size_t(left) * size_t(channels) + 1);
        void* target = ost.AudioBuffer.data();
        const int read = AVUtilStubs.av_audio_fifo_read(earlier.Fifo, &target, left);
        WriteFifo(ost.Fifo, ost.AudioBuffer.data(), std::max(read, 0));
        if (earlier.NextAudioPts != AV_NOPTS_VALUE)
            ost.NextAudioPts = std::max(ost.NextAudioPts, earlier.NextAudioPts);
    }
}

TCustomFFmpeg::TAudioCorrection TCustomFFmpeg::KeepAudioInStep(TOutStream& ost, TInStream& ist) {
    const AVCodecContext* enc = ost.Config->Codec;
    const int rate = enc->sample_rate;
    const int fifo = AVUtilStubs.av_audio_fifo_size(ost.Fifo);
    const double inputTime = SyncInputTime(ost, Options_.StartTime);
    TAudioCorrection correction;
    if (Options_.AudioSyncMethod == 0) {
        ost.SyncOpts = std::llround(inputTime * rate) - fifo;
        return correction;
    }
    const double delta = inputTime * rate - double(ost.SyncOpts) - fifo;
    if (std::fabs(delta) <= SyncTolerance)
        return correction;
    const bool verbose = Options_.Verbosity > 2;
    if (ist.IsStart || std::fabs(delta) > Options_.AudioDriftThreshold * rate) {
        if (delta < 0) {
            correction.Drop = Truncated(-delta);
            if (verbose)
                Log(this, llVerbose, Format("discarding %d audio samples", int(correction.Drop)));
            return correction;
        }
        const int64_t cap = MaxSilenceBytes / (FifoSampleBytes * enc->ch_layout.nb_channels);
        correction.Silence = std::min(Truncated(delta), cap);
        if (Truncated(delta) <= cap)
            ist.IsStart = 0;
        if (verbose)
            Log(this, llVerbose,
                Format("adding %d audio samples of silence", int(Truncated(delta))));
        return correction;
    }
    if (Options_.AudioSyncMethod > 1) {
        const int32_t limit = Options_.AudioSyncMethod;
        const int compensation = int(std::clamp<int64_t>(Truncated(delta), -limit, limit));
        if (verbose)
            Log(this, llVerbose,
                Format("compensating audio timestamp drift:%f compensation:%d in:%d", delta,
                       compensation, rate));
        // Spread over one second of output. The resampler was made for stretching, so the
        // call cannot fail on its account.
        SwResampleStubs.swr_set_compensation(ost.Resampler, compensation, rate);
    }
    return correction;
}

void TCustomFFmpeg::AudioOut(TOutStream& ost, TInStream& ist, AVFrame* frame) {
    if (frame->nb_samples <= 0)
        return; // no samples: nothing to convert, nothing to keep in step
    const int channels = ost.Config->Codec->ch_layout.nb_channels;
    TakeOverJoinedAudio(ost);
    PrepareResampler(ost, *frame);
    const TAudioCorrection correction = KeepAudioInStep(ost, ist);
    const int converted = Resample(ost, frame->extended_data, frame->nb_samples);
    if (converted < 0)
        return;
    int64_t first = 0;
    if (correction.Drop > 0) {
        first = std::min<int64_t>(correction.Drop, converted);
        if (first == converted)
            return; // all of it was too late; the next frame tries again
        ist.IsStart = 0;
    }
    WriteSilence(ost.Fifo, correction.Silence, channels);
    WriteFifo(ost.Fifo, ost.AudioBuffer.data() + first * channels, int(converted - first));
    EncodeAudioFifo(ost, false);
}

void TCustomFFmpeg::EncodeAudioFifo(TOutStream& ost, bool final) {
    const AVCodecContext* enc = ost.Config->Codec;
    // Sample-by-sample codecs (PCM and the like) take whatever there is, at once.
    const bool anyCount = enc->frame_size <= 1;
    const bool shortLast =
        anyCount || (enc->codec->capabilities &
                     (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
    for (;;) {
        const int available = AVUtilStubs.av_audio_fifo_size(ost.Fifo);
        if (available <= 0 || (!anyCount && available < enc->frame_size && !final))
            return;
        const int taken = anyCount ? available : std::min(available, enc->frame_size);
        EncodeAudioFrame(ost, taken, shortLast ? taken : enc->frame_size);
    }
}

// Takes taken samples from the FIFO into one encoder frame of count samples (the rest silent).
void TCustomFFmpeg::EncodeAudioFrame(TOutStream& ost, int taken, int count) {
    AVCodecContext* enc = ost.Config->Codec;
    const int channels = enc->ch_layout.nb_channels;
    ost.AudioBuffer.assign(size_t(count) * size_t(channels), 0);
    void* staging = ost.AudioBuffer.data();
    if (AVUtilStubs.av_audio_fifo_read(ost.Fifo, &staging, taken) < taken)
        throw FFmpegException("frame_bytes invalid.");

    std::unique_ptr<AVFrame, TFrameFree> frame(AVUtilStubs.av_frame_alloc());
    if (!frame)
        throw FFmpegException("av_malloc failed");
    frame->format = enc->sample_fmt;
    frame->nb_samples = count;
    frame->sample_rate = enc->sample_rate;
    if (AVUtilStubs.av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 ||
        AVUtilStubs.av_frame_get_buffer(frame.get(), 0) < 0)
        throw FFmpegException("av_malloc failed");
    const auto* source = reinterpret_cast<const uint8_t*>(ost.AudioBuffer.data());
    if (enc->sample_fmt == FifoFormat) {
        std::memcpy(frame->data[0], source, ost.AudioBuffer.size() * FifoSampleBytes);
    } else {
        const int pair = int(enc->sample_fmt) + 5 * int(FifoFormat);
        if (ost.ReformatContext == nullptr || ost.ReformatPair != pair) {
            SwResampleStubs.swr_free(&ost.ReformatContext);
            ost.ReformatContext = MakeReformatter(enc);
            ost.ReformatPair = pair;
        }
        if (SwResampleStubs.swr_convert(ost.ReformatContext, frame->extended_data, count, &source,
                                        count) != count) {
            AudioConversionFailed();
            return;
        }
    }
    // A clock that steps back must not make frames overlap what the encoder already has.
    const int64_t start = ost.NextAudioPts == AV_NOPTS_VALUE
                              ? ost.SyncOpts
                              : std::max(ost.SyncOpts, ost.NextAudioPts);
    frame->pts = AVUtilStubs.av_rescale_q(start, AVRational{1, enc->sample_rate}, enc->time_base);
    ost.SyncOpts = ost.NextAudioPts = start + count;
    EncodeFrame(ost, frame.get());
    ++ost.FrameNumber;
}

void TCustomFFmpeg::FlushAudio(TOutStream& ost) {
    // Joined groups share one encoder; whichever group ran last holds what is left, and it
    // comes after the others in the table.
    for (TOutStream& group : Tables_.OutStreams) {
        if (group.Config != ost.Config || !group.EncodingNeeded || group.Fifo == nullptr)
            continue;
        FlushResampler(group);
        EncodeAudioFifo(group, true);
    }
}

} // namespace cw

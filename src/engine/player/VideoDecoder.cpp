#include "player/VideoDecoder.h"

#include "ffutils/HookConverter.h"
#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/SwScaleStubs.h"
#include "log/FFmpegLogger.h"
#include "player/PlayContext.h"
#include "player/Player.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

namespace cw {
namespace {

using namespace std::chrono_literals;

// The decoding thread's own state.
class TVideoDecoder {
public:
    explicit TVideoDecoder(TPlayContext& context)
        : Context_(context), Codec_(context.Video.Codec), Stream_(context.Video.Stream) {}
    ~TVideoDecoder() {
        if (Scaler_)
            SwScaleStubs.sws_freeContext(Scaler_);
    }

    void Run();

private:
    // Sends the packet and hands on every picture that comes out; false to end the thread.
    bool Decode(AVPacket* packet, AVFrame* frame);
    // Times the picture and queues it; false to end the thread.
    bool Output(AVFrame& frame);
    bool Queue(AVFrame& frame, double time);
    // Offers the picture to OnHook and converts the bitmap it leaves into target. False when
    // the hook is off or failed: the picture is then converted as decoded.
    bool Hook(AVFrame& frame, double time, TYuvPicture& target);
    bool Scale(const uint8_t* const planes[], const int pitches[], AVPixelFormat format,
               SwsContext*& scaler, TYuvPicture& target);
    double FrameDuration(const AVFrame& frame) const;
    // The packet's picture ends before the target of the exact seek under way.
    bool EndsBeforeTarget(const AVPacket& packet) const;

    TPlayContext& Context_;
    AVCodecContext* Codec_;
    AVStream* Stream_;
    double Clock_ = 0; // the time the next picture without a time of its own gets
    // After an exact seek: pictures that end before this time (seconds) are decoded, as the
    // pictures after them need, but not shown. -inf once the target is reached.
    double ShowFrom_ = -INFINITY;
    bool SinceSeek_ = false; // no picture was queued since the last seek
    uint64_t Seeks_ = 0;     // the number of the last flush marker taken (its seek's)
    SwsContext* Scaler_ = nullptr;
    THookConverter HookConverter_;
};

void TVideoDecoder::Run() {
    AVPacket* packet = AVCodecStubs.av_packet_alloc();
    AVFrame* frame = AVUtilStubs.av_frame_alloc();
    bool going = packet && frame;
    while (going) {
        // Paused: leave the packets queued (the read thread keeps the queue within bounds),
        // unless a seek wants its picture shown.
        while (Context_.Paused.load() && !Context_.IsPictureWanted() &&
               !Context_.Abort.SleepFor(10ms)) {
        }
        switch (Context_.VideoQueue.Get(packet, true, &Seeks_)) {
        case TQueueTake::Aborted:
            going = false;
            break;
        case TQueueTake::Flush:
            AVCodecStubs.avcodec_flush_buffers(Codec_);
            ShowFrom_ = Context_.LandingSeconds();
            SinceSeek_ = true;
            break;
        case TQueueTake::Packet:
            going = Decode(packet, frame);
            AVCodecStubs.av_packet_unref(packet);
            break;
        case TQueueTake::Empty:
            break;
        }
    }
    AVUtilStubs.av_frame_free(&frame);
    AVCodecStubs.av_packet_free(&packet);
}

bool TVideoDecoder::Decode(AVPacket* packet, AVFrame* frame) {
    // On the way to an exact seek's target, a picture that no other refers to and that ends
    // before the target is not decoded at all (a third of them, or more, in common files).
    Codec_->skip_frame = EndsBeforeTarget(*packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    // A packet without data asks the decoder for the pictures it still holds (end of the
    // file); once it has given them, further such packets are refused as "end", harmlessly.
    AVCodecStubs.avcodec_send_packet(Codec_, packet);
    while (AVCodecStubs.avcodec_receive_frame(Codec_, frame) == 0) {
        const bool going = Output(*frame);
        AVUtilStubs.av_frame_unref(frame);
        if (!going)
            return false;
    }
    return true;
}

bool TVideoDecoder::EndsBeforeTarget(const AVPacket& packet) const {
    if (ShowFrom_ == -INFINITY || packet.pts == AV_NOPTS_VALUE || packet.size == 0)
        return false;
    const double duration = packet.duration > 0
                                ? double(packet.duration) * av_q2d(Stream_->time_base)
                                : NominalFrameSeconds(*Stream_);
    return duration > 0 &&
           double(packet.pts) * av_q2d(Stream_->time_base) + duration <= ShowFrom_ - 1e-3;
}

double TVideoDecoder::FrameDuration(const AVFrame& frame) const {
    const double duration = frame.pkt_duration > 0
                                ? double(frame.pkt_duration) * av_q2d(Stream_->time_base)
                                : NominalFrameSeconds(*Stream_);
    // A picture to be repeated (soft telecine) lasts half a frame longer per repeat.
    return duration + frame.repeat_pict * duration * 0.5;
}

bool TVideoDecoder::Output(AVFrame& frame) {
    const int64_t stamp = frame.best_effort_timestamp;
    // Pictures without a time of their own follow the one before. (A time of 0 is a time: the
    // first picture's, which a seek back to the start must show as such.)
    double time = Clock_;
    if (stamp != AV_NOPTS_VALUE)
        Clock_ = time = double(stamp) * av_q2d(Stream_->time_base);
    const double duration = FrameDuration(frame);
    Clock_ += duration;
    // A picture that ends before the target is not the one asked for; the one showing at the
    // target is (the last one when the target lies at the very end). Targets are whole
    // microseconds: an end that sums to a hair above one (1.12 + 0.04) still ends there.
    if (time + std::max(duration, 1e-3) <= ShowFrom_ + 0.5e-6)
        return true;
    ShowFrom_ = -INFINITY;
    return Queue(frame, time);
}

bool TVideoDecoder::Queue(AVFrame& frame, double time) {
    // Paused, the pictures the decoder still holds wait; a seek made meanwhile wants a new
    // picture, and the one held is from before it.
    while (Context_.Paused.load() && !Context_.IsPictureWanted()) {
        if (Context_.Abort.SleepFor(10ms))
            return false;
    }
    if (Context_.Paused.load() && !SinceSeek_)
        return true;
    // From before a seek whose marker is still on its way: the old place.
    if (Context_.SeeksMade.load() != Seeks_)
        return true;
    if (!Context_.Slot.WaitEmpty())
        return false;
    TYuvPicture* target = Context_.Slot.Prepare(frame.width, frame.height);
    // No memory for the picture: it is dropped, the next one may fit.
    if (target == nullptr)
        return true;
    target->Sar = frame.sample_aspect_ratio;
    if (!Hook(frame, time, *target)) {
        if (!Scale(frame.data, frame.linesize, AVPixelFormat(frame.format), Scaler_, *target)) {
            Log(&Context_.Owner, llError, "Cannot initialize the conversion context.");
            return false;
        }
    }
    Context_.Slot.Publish(time, Seeks_);
    // A seek made meanwhile wants the picture after its own marker.
    uint64_t answered = Seeks_;
    if (std::exchange(SinceSeek_, false))
        Context_.PictureWanted.compare_exchange_strong(answered, 0);
    return true;
}

bool TVideoDecoder::Scale(const uint8_t* const planes[], const int pitches[], AVPixelFormat format,
                          SwsContext*& scaler, TYuvPicture& target) {
    // The scaler aborts the program on a format it does not know instead of refusing it.
    if (format <= AV_PIX_FMT_NONE || format >= AV_PIX_FMT_NB)
        return false;
    scaler = SwScaleStubs.sws_getCachedContext(scaler, target.Width, target.Height, format,
                                               target.Width, target.Height, AV_PIX_FMT_YUV420P,
                                               SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler == nullptr)
        return false;
    SwScaleStubs.sws_scale(scaler, planes, pitches, 0, target.Height, target.Planes,
                           target.Pitches);
    return true;
}

bool TVideoDecoder::Hook(AVFrame& frame, double time, TYuvPicture& target) {
    TCustomPlayer& player = Context_.Owner;
    if (!player.Hook() || !player.HasHookHandler())
        return false;
    if (!PictureToBitmap(HookConverter_, PictureOf(frame), AVPixelFormat(frame.format), frame.width,
                         frame.height)) {
        Log(&player, llError, "Cannot initialize the toRGB conversion context");
        return false;
    }
    TBitmap24& bitmap = *HookConverter_.Bitmap;
    try {
        player.RaiseHook(bitmap, std::llround(time * 1000000) - Context_.StartTime);
    } catch (const std::exception& error) {
        Log(&player, llError, std::string("Error occurs OnHook: ") + error.what());
        return false;
    } catch (...) {
        Log(&player, llError, "Error occurs OnHook: unknown exception");
        return false;
    }
    // The handler may have resized the bitmap; then it is not this picture any more.
    if (bitmap.Width() != frame.width || bitmap.Height() != frame.height)
        return false;
    const uint8_t* planes[4] = {bitmap.Bits()};
    const int pitches[4] = {bitmap.Stride()};
    if (!Scale(planes, pitches, AV_PIX_FMT_BGR24, HookConverter_.BackScaler, target)) {
        Log(&player, llError, "Cannot initialize the fromRGB conversion context");
        return false;
    }
    return true;
}

} // namespace

void RunVideoDecoder(TPlayContext& context) {
    TVideoDecoder decoder(context);
    decoder.Run();
}

} // namespace cw

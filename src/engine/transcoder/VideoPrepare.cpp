// PrepareVideoFrame: what happens to a decoded picture before any video output sees it. The
// video hooks ("vhook") are gated per picture by the before-hook notification or by the hook
// time ranges; deinterlacing, the custom hook and the video hooks work on a copy of the
// picture (the hook picture), never on the decoder's own buffers, which the decoder may still
// refer to for the pictures that follow.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "transcoder/VideoPictures.h"

#include <algorithm>
#include <exception>

namespace cw {
namespace {

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return {};
    }
}

TFrameHookPicture HookPictureOf(const AVFrame& picture) {
    TFrameHookPicture described{};
    for (int plane = 0; plane < 4; ++plane) {
        described.data[plane] = picture.data[plane];
        described.linesize[plane] = picture.linesize[plane];
    }
    return described;
}

} // namespace

void TCustomFFmpeg::SetHookRanges(std::vector<THookRange> ranges) {
    HookRanges_ = std::move(ranges);
    HookRangeIndex_ = 0;
}

void TCustomFFmpeg::PrepareVideoFrame(TInStream& ist, AVFrame* frame) {
    ++FrameCounter_;
    const int64_t pts = ist.Pts;
    const bool custom = static_cast<bool>(CustomHookNotify_);
    if (!custom && UsingFrameHooks_)
        DecideHookAction(pts);
    const bool hooks = !custom && UsingFrameHooks_ && HookAction_ == haContinue;
    if (!Options_.Deinterlace && !custom && !hooks)
        return;
    bool deinterlaced = false;
    AVFrame* picture = PrepareHookPicture(frame, custom || hooks, deinterlaced);
    if (picture == nullptr)
        return;
    if (custom) {
        RunCustomHook(*picture, pts);
    } else if (hooks) {
        TFrameHookPicture described = HookPictureOf(*picture);
        FrameHookProcess(FrameHooks_, described, picture->format, picture->width, picture->height,
                         pts);
    }
    if (picture == frame)
        return;
    // The outputs see the processed copy from now on. frame becomes a new reference to it, so
    // an encoder that keeps the picture keeps the hook picture's buffer alive, and the next
    // picture gets a buffer of its own (ObtainHookPicture).
    TVideoFramePtr processed = NewVideoFrame();
    if (AVUtilStubs.av_frame_ref(processed.get(), picture) < 0 ||
        AVUtilStubs.av_frame_copy_props(processed.get(), frame) < 0)
        throw FFmpegException("av_mallocz fail");
    if (deinterlaced) {
        processed->interlaced_frame = 0;
        processed->top_field_first = 0;
    }
    AVUtilStubs.av_frame_unref(frame);
    AVUtilStubs.av_frame_move_ref(frame, processed.get());
}

void TCustomFFmpeg::DecideHookAction(int64_t pts) {
    if (BeforeHookNotify_) {
        try {
            BeforeHookNotify_(*this, pts, HookAction_);
        } catch (...) {
            Log(this, llError, "Error occurs OnBeforeHook: " + CurrentExceptionText());
            HookAction_ = haStop;
        }
        if (HookAction_ == haStop)
            UsingFrameHooks_ = false;
        return;
    }
    if (HookRanges_.empty())
        return;
    // Ranges are sorted by end and pictures come in time order, so the search goes on from
    // the range the last hooked picture was in.
    HookAction_ = haIgnore;
    for (size_t i = HookRangeIndex_; i < HookRanges_.size(); ++i) {
        const THookRange& range = HookRanges_[i];
        if (range.Start <= pts && pts <= range.End) {
            HookRangeIndex_ = i;
            HookAction_ = haContinue;
            return;
        }
        if (i + 1 == HookRanges_.size() && range.End < pts) {
            HookAction_ = haStop;
            UsingFrameHooks_ = false;
        }
    }
}

AVFrame* TCustomFFmpeg::PrepareHookPicture(AVFrame* frame, bool hooksWrite, bool& deinterlaced) {
    if (!ObtainHookPicture(*frame)) {
        Log(this, llError, "hook buf malloc error.");
        return nullptr;
    }
    if (Options_.Deinterlace) {
        deinterlaced = BlendDeinterlace(HookPicture_, frame);
        if (deinterlaced)
            return HookPicture_;
        Log(this, llError, "Deinterlacing failed.");
        // The picture goes on as decoded; hooks that write still get a copy of their own.
        if (!hooksWrite)
            return frame;
    }
    int lineSizes[4];
    std::copy_n(HookPicture_->linesize, 4, lineSizes);
    AVUtilStubs.av_image_copy(HookPicture_->data, lineSizes,
                              const_cast<const uint8_t**>(frame->data), frame->linesize,
                              AVPixelFormat(frame->format), frame->width, frame->height);
    return HookPicture_;
}

// The hook picture is reused while it has the picture's geometry and nobody else holds it.
// An encoder that keeps pictures (B-frames, look-ahead) may still hold the last one; then a
// new buffer is made and the old one goes when the encoder lets it go.
bool TCustomFFmpeg::ObtainHookPicture(const AVFrame& frame) {
    if (HookPicture_ == nullptr && (HookPicture_ = AVUtilStubs.av_frame_alloc()) == nullptr)
        return false;
    AVFrame* hook = HookPicture_;
    if (hook->buf[0] != nullptr && hook->format == frame.format && hook->width == frame.width &&
        hook->height == frame.height && AVUtilStubs.av_frame_is_writable(hook))
        return true;
    AVUtilStubs.av_frame_unref(hook);
    hook->format = frame.format;
    hook->width = frame.width;
    hook->height = frame.height;
    return AVUtilStubs.av_frame_get_buffer(hook, 0) >= 0;
}

} // namespace cw

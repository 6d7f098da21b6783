// PrepareVideoFrame: what happens to a decoded picture before any video output sees it.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "transcoder/VideoPictures.h"

namespace cw {

void TCustomFFmpeg::PrepareVideoFrame(TInStream&, AVFrame* frame) {
    if (Options_.Deinterlace)
        DeinterlacePicture(frame);
    // The frame hooks go here, after deinterlacing and before any output: the before-hook
    // gating, the video hooks ("vhook") and the custom hook work on frame in place (or replace
    // it as DeinterlacePicture does), so that every output encodes what they made of it.
}

void TCustomFFmpeg::DeinterlacePicture(AVFrame* frame) {
    TVideoFramePtr copy = NewVideoFrame();
    copy->format = frame->format;
    copy->width = frame->width;
    copy->height = frame->height;
    if (AVUtilStubs.av_frame_get_buffer(copy.get(), 0) < 0) {
        Log(this, llError, "hook buf malloc error.");
        return;
    }
    // A picture that cannot be blended goes on as decoded.
    if (!BlendDeinterlace(copy.get(), frame)) {
        Log(this, llError, "Deinterlacing failed.");
        return;
    }
    AVUtilStubs.av_frame_copy_props(copy.get(), frame);
    copy->interlaced_frame = 0;
    copy->top_field_first = 0;
    // The decoder's picture gives way to the blended one; the outputs see only that.
    AVUtilStubs.av_frame_unref(frame);
    AVUtilStubs.av_frame_move_ref(frame, copy.get());
}

} // namespace cw

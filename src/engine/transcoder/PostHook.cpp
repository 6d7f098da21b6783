// The post hooks: an encoded picture becomes a preview bitmap (the preview-bitmap
// notification) or a frame of the preview window (TPreviewer), at most once per preview
// interval, and the preview flags that switch them, which other threads change while the run
// goes on.
//
// How PreviewLock is used. The lock guards, per transcoder, the flags, the previewer and two
// marks about it (PreviewerInUse_, DiscardPreviewer_). It is held only for a few assignments,
// never across a call out: nothing that waits for the main thread (ShowFrame, the hand-over of
// a preview bitmap, closing a window, a log line) runs under it. So a worker never waits for
// the main thread while holding it, and the main thread can always take it after a few
// instructions' wait.
// - PostHook takes the lock twice per preview. First to read the flags and, for the window,
//   to borrow the previewer (PreviewerInUse_). Then, after showing, to clear only the bits its
//   own frame failed on and to give the previewer back. Bits another thread changed in
//   between are kept, so no change is lost, and the next picture reads them, so a change
//   takes effect no later than the next frame.
// - SetPreviewFlags stores the bits at once. Clearing the window bit frees the previewer
//   unless PostHook has borrowed it; a borrowed previewer is marked (DiscardPreviewer_) and
//   freed by PostHook when it gives it back, so it is never freed while it shows a frame.
// - A previewer is freed only after the lock is released: its window goes on the main thread.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"

namespace cw {
namespace {

constexpr int64_t PreviewInterval = 100000; // microseconds between two previews, at least
const AVRational Micro{1, 1000000};

} // namespace

std::mutex& PreviewLock() {
    static std::mutex lock;
    return lock;
}

struct TCustomFFmpeg::TPreviewTurn {
    enum TKind { None, Bitmap, Window } Kind = None;
    TPreviewer* Previewer = nullptr;     // borrowed from Previewer_ (none yet: Created)
    std::unique_ptr<TPreviewer> Created; // made for this frame, stored when given back
};

uint32_t TCustomFFmpeg::PreviewFlags() const {
    std::lock_guard lock(PreviewLock());
    return PreviewFlags_;
}

// In these functions closing is declared before the lock, so it is destroyed (closing its
// window on the main thread) after the lock has been released.
void TCustomFFmpeg::SetPreviewFlags(uint32_t flags) {
    std::unique_ptr<TPreviewer> closing;
    std::lock_guard lock(PreviewLock());
    if (flags != PreviewFlags_)
        closing = StorePreviewFlags(flags);
}

void TCustomFFmpeg::ChangePreviewFlags(uint32_t set, uint32_t clear) {
    std::unique_ptr<TPreviewer> closing;
    std::lock_guard lock(PreviewLock());
    closing = StorePreviewFlags((PreviewFlags_ | set) & ~clear);
}

std::unique_ptr<TPreviewer> TCustomFFmpeg::StorePreviewFlags(uint32_t flags) {
    const bool windowOff = (PreviewFlags_ & pfPreviewWindow) && !(flags & pfPreviewWindow);
    PreviewFlags_ = flags;
    if (!windowOff)
        return nullptr;
    if (PreviewerInUse_) {
        DiscardPreviewer_ = true;
        return nullptr;
    }
    return std::move(Previewer_);
}

bool TCustomFFmpeg::PostHooksCanRun() const {
    const uint32_t flags = PreviewFlags();
    return ((flags & pfPreviewBitmap) && PreviewBitmapNotify_) ||
           ((flags & pfPreviewWindow) && PreviewerFactoryInstalled());
}

void TCustomFFmpeg::PostHook(const AVFrame& picture, const AVCodecContext& enc) {
    const int64_t now = AVUtilStubs.av_gettime();
    if (now - LastPreviewTime_ <= PreviewInterval)
        return;
    TPreviewTurn turn = BeginPreview();
    if (turn.Kind == TPreviewTurn::None)
        return;
    LastPreviewTime_ = now;
    const int64_t pts = picture.pts == AV_NOPTS_VALUE
                            ? AV_NOPTS_VALUE
                            : AVUtilStubs.av_rescale_q(picture.pts, enc.time_base, Micro);
    const uint32_t bit =
        turn.Kind == TPreviewTurn::Bitmap ? uint32_t(pfPreviewBitmap) : uint32_t(pfPreviewWindow);
    uint32_t failed = 0;
    try {
        failed = turn.Kind == TPreviewTurn::Bitmap ? ShowPreviewBitmap(picture, pts)
                                                   : ShowPreviewWindow(picture, pts, turn);
    } catch (...) {
        // A handler or the window raised: that preview ends, and the previewer goes back.
        EndPreview(turn, bit);
        throw;
    }
    EndPreview(turn, failed);
}

// The preview bitmap wins over the window when both are asked for and a notification is
// installed; the window is then left as it is.
TCustomFFmpeg::TPreviewTurn TCustomFFmpeg::BeginPreview() {
    TPreviewTurn turn;
    std::lock_guard lock(PreviewLock());
    if ((PreviewFlags_ & pfPreviewBitmap) && PreviewBitmapNotify_) {
        turn.Kind = TPreviewTurn::Bitmap;
    } else if (PreviewFlags_ & pfPreviewWindow) {
        turn.Kind = TPreviewTurn::Window;
        turn.Previewer = Previewer_.get();
        PreviewerInUse_ = true;
    }
    return turn;
}

// Returns the flag bit to clear: the bitmap could not be made.
uint32_t TCustomFFmpeg::ShowPreviewBitmap(const AVFrame& picture, int64_t pts) {
    if (!PictureToBitmap(PreviewConverter_, PictureOf(picture), AVPixelFormat(picture.format),
                         picture.width, picture.height)) {
        Log(this, llError, "Cannot initialize the toRGB conversion context");
        return pfPreviewBitmap;
    }
    PreviewBitmapNotify_(*this, *PreviewConverter_.Bitmap, FrameCounter_, pts);
    return 0;
}

// Returns the flag bit to clear: no window can be had, the bitmap could not be made, or the
// user has closed the window.
uint32_t TCustomFFmpeg::ShowPreviewWindow(const AVFrame& picture, int64_t pts, TPreviewTurn& turn) {
    if (turn.Previewer == nullptr) {
        turn.Created = CreatePreviewer();
        if (!turn.Created) {
            // The bit is cleared, so this is said once for each time the window is asked for.
            Log(this, llWarning, "No preview window: this program has no window to show it in");
            return pfPreviewWindow;
        }
        turn.Previewer = turn.Created.get();
    }
    if (!PictureToBitmap(PreviewConverter_, PictureOf(picture), AVPixelFormat(picture.format),
                         picture.width, picture.height)) {
        Log(this, llError, "Cannot initialize the toRGB conversion context");
        return pfPreviewWindow;
    }
    const bool shown = turn.Previewer->ShowFrame(*PreviewConverter_.Bitmap, FrameCounter_, pts);
    return shown ? 0u : uint32_t(pfPreviewWindow);
}

void TCustomFFmpeg::EndPreview(TPreviewTurn& turn, uint32_t failed) {
    std::unique_ptr<TPreviewer> closing;
    std::lock_guard lock(PreviewLock());
    PreviewFlags_ &= ~failed;
    if (turn.Kind != TPreviewTurn::Window)
        return;
    PreviewerInUse_ = false;
    if (turn.Created)
        Previewer_ = std::move(turn.Created);
    if (DiscardPreviewer_ || !(PreviewFlags_ & pfPreviewWindow)) {
        closing = std::move(Previewer_);
        DiscardPreviewer_ = false;
    }
}

void TCustomFFmpeg::ReleaseHookState() {
    AVUtilStubs.av_frame_free(&HookPicture_);
    FrameHookRelease(FrameHooks_);
    ResetConverter(CustomHookConverter_);
    ResetConverter(PreviewConverter_);
    std::unique_ptr<TPreviewer> closing;
    std::lock_guard lock(PreviewLock());
    // Borrowed only inside PostHook, which the run's thread is not in when it gets here.
    if (!PreviewerInUse_)
        closing = std::move(Previewer_);
    DiscardPreviewer_ = false;
}

} // namespace cw

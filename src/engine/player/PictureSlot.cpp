/*
 * Hands one picture from the decoder to the event loop. The decoder waits for an empty slot,
 * reuses or reallocates the YUV planes, writes them and publishes. The event loop checks Full,
 * reads the picture and releases it. Lock_ and Emptied_ carry the fill state, and Abort ends any
 * wait.
 */
#include "player/PictureSlot.h"

#include "loader/AVUtilStubs.h"

namespace cw {
namespace {

// Line alignment the scaler's vector code likes for its output.
constexpr int PlaneAlign = 32;

} // namespace

TPictureSlot::~TPictureSlot() {
    FreePlanes();
}

void TPictureSlot::FreePlanes() {
    if (Picture_.Planes[0])
        AVUtilStubs.av_freep(&Picture_.Planes[0]);
    // av_image_alloc places all planes in one buffer, so freeing Planes[0] frees them all; the
    // reset clears the other pointers.
    Picture_ = {};
}

bool TPictureSlot::WaitEmpty() {
    std::unique_lock lock(Lock_);
    Emptied_.wait(lock, [this] { return !Full_ || Aborted_; });
    return !Aborted_;
}

TYuvPicture* TPictureSlot::Prepare(int width, int height) {
    if (Picture_.Planes[0] && Picture_.Width == width && Picture_.Height == height)
        return &Picture_;
    FreePlanes();
    if (AVUtilStubs.av_image_alloc(Picture_.Planes, Picture_.Pitches, width, height,
                                   AV_PIX_FMT_YUV420P, PlaneAlign) < 0) {
        Picture_ = {};
        return nullptr;
    }
    Picture_.Width = width;
    Picture_.Height = height;
    return &Picture_;
}

void TPictureSlot::Publish(double time, uint64_t seek) {
    // Time_ and Seek_ are written before the lock; the event loop reads them only after seeing
    // Full_ turn true under it.
    Time_ = time;
    Seek_ = seek;
    std::lock_guard lock(Lock_);
    Full_ = true;
}

bool TPictureSlot::Full(double& time, uint64_t& seek) const {
    std::lock_guard lock(Lock_);
    if (Full_) {
        time = Time_;
        seek = Seek_;
    }
    return Full_;
}

void TPictureSlot::Release() {
    {
        std::lock_guard lock(Lock_);
        Full_ = false;
    }
    Emptied_.notify_all();
}

void TPictureSlot::Abort() {
    {
        std::lock_guard lock(Lock_);
        Aborted_ = true;
    }
    Emptied_.notify_all();
}

} // namespace cw

/*
 * Implements the context's helpers: the abort signal that wakes sleepers, the seek request that
 * holds one pending seek at a time, and the clock readings. The constructor makes the context's
 * event queue the target of its refresh timers. The destructor requests the abort, joins a read
 * thread still running, closes the input and drops the timer target.
 */
#include "player/PlayContext.h"

#include "player/AudioDecoder.h"
#include "unicode/LibFileIO.h"

namespace cw {

void TAbortSignal::Request() {
    {
        std::lock_guard lock(Lock_);
        Requested_ = true;
    }
    Changed_.notify_all();
}

bool TAbortSignal::SleepFor(std::chrono::milliseconds time) {
    std::unique_lock lock(Lock_);
    // The predicate is checked under Lock_, which Request also takes before notifying, so a
    // request made just before the wait is not missed.
    return Changed_.wait_for(lock, time, [this] { return Requested_.load(); });
}

bool TSeekRequest::Place(int64_t target, int64_t relative, int flags) {
    std::lock_guard lock(Lock_);
    if (Pending_)
        return false;
    Pending_ = true;
    Target_ = target;
    Relative_ = relative;
    Flags_ = flags;
    return true;
}

bool TSeekRequest::Peek(int64_t& target, int64_t& relative, int& flags) const {
    std::lock_guard lock(Lock_);
    target = Target_;
    relative = Relative_;
    flags = Flags_;
    return Pending_;
}

void TSeekRequest::Done() {
    std::lock_guard lock(Lock_);
    Pending_ = false;
}

bool TSeekRequest::Pending() const {
    std::lock_guard lock(Lock_);
    return Pending_;
}

TPlayContext::TPlayContext(TCustomPlayer& owner, std::string fileName,
                           const TPlaySettings& settings, uint32_t serial)
    : Owner(owner), FileName(std::move(fileName)), Settings(settings), Serial(serial) {
    SetRefreshTarget(Serial, &Events);
}

TPlayContext::~TPlayContext() {
    // Normally the event loop has joined the read thread already (and the read thread its
    // decoder); this only matters for a playback whose event loop never ran.
    Abort.Request();
    if (ReadThread)
        ReadThread->Join();
    LibCloseInput(&Format);
    SetRefreshTarget(Serial, nullptr);
}

double NominalFrameSeconds(const AVStream& stream) {
    // Tries the average frame rate first, then the real base rate; 30000/1001 gives about 0.0334
    // seconds.
    for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0)
            return 1 / av_q2d(rate);
    return 0;
}

double TPlayContext::VideoClock(int64_t now) {
    std::lock_guard lock(TimingLock);
    return VideoClockReading(VideoTiming, Paused.load(), now);
}

double TPlayContext::MasterClock(int64_t now) {
    // With audio, the audio buffer's reading is used and now is ignored.
    return HasAudio() ? AudioBuffer.ClockReading() : VideoClock(now);
}

} // namespace cw

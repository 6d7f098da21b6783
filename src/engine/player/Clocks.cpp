#include "player/Clocks.h"

#include <cmath>

namespace cw {
namespace {

// Beyond this, video and audio are taken to have jumped apart, not drifted.
constexpr double NoSyncThreshold = 10.0;
// The smallest distance taken as "one frame" when judging early and late pictures.
constexpr double MinSyncThreshold = 0.01;
// A wait shorter than this is not worth a timer; the picture goes out on the next one.
constexpr double MinRefreshDelay = 0.01;
// Picture distances of this or more are jumps (a seek, a gap), not frame durations.
constexpr double MaxFrameDelay = 2.0;

double Seconds(int64_t microseconds) {
    return double(microseconds) / 1000000.0;
}

} // namespace

TVideoTiming StartVideoTiming(int64_t nowMicroseconds) {
    TVideoTiming timing;
    timing.FrameTimer = Seconds(nowMicroseconds);
    timing.CurrentPictureWallTime = nowMicroseconds;
    return timing;
}

double VideoClockReading(const TVideoTiming& timing, bool paused, int64_t nowMicroseconds) {
    if (paused)
        return timing.CurrentPictureTime;
    return timing.CurrentPictureTime + Seconds(nowMicroseconds - timing.CurrentPictureWallTime);
}

double TargetDelay(TVideoTiming& timing, double pictureTime, bool hasAudio, double masterClock,
                   int64_t nowMicroseconds) {
    double delay = pictureTime - timing.LastPictureTime;
    if (delay <= 0 || delay >= MaxFrameDelay)
        delay = timing.LastFrameDelay;
    else
        timing.LastFrameDelay = delay;
    timing.LastPictureTime = pictureTime;

    if (hasAudio) {
        const double diff = pictureTime - masterClock;
        const double threshold = delay <= MinSyncThreshold ? MinSyncThreshold : delay;
        if (std::fabs(diff) < NoSyncThreshold) {
            if (diff <= -threshold)
                delay = 0;
            else if (diff >= threshold)
                delay = 2 * delay;
        }
    }
    timing.FrameTimer += delay;

    const double actual = timing.FrameTimer - Seconds(nowMicroseconds);
    return actual < MinRefreshDelay ? MinRefreshDelay : actual;
}

int RefreshMilliseconds(double delaySeconds) {
    const int milliseconds = int(std::nearbyint(delaySeconds * 1000 + 0.5));
    return milliseconds <= 0 ? 1 : milliseconds;
}

int IdleRefreshMilliseconds(bool hasVideo, bool hasAudio, bool paused) {
    if (hasVideo)
        return paused ? 10 : 1;
    return hasAudio ? 40 : 100;
}

void ResumeVideoTiming(TVideoTiming& timing, int64_t nowMicroseconds) {
    // While paused the clock read the current picture's time; it goes on from there, as if
    // the picture had been taken now. Counting the pause into the clock instead would make the
    // position leap ahead by the pause until the next picture is taken.
    timing.FrameTimer += Seconds(nowMicroseconds - timing.CurrentPictureWallTime);
    timing.CurrentPictureWallTime = nowMicroseconds;
}

} // namespace cw

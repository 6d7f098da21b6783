#pragma once

#include <cstdint>

// The clocks that time the pictures, and the arithmetic of the refresh schedule. Pure
// functions over plain values, so that the schedule can be checked without playing anything.
//
// Times are seconds (double) unless they say otherwise; wall times are microseconds of the
// library's clock (av_gettime).
namespace cw {

// The video side's timing, kept by the event-loop thread (and adjusted by Resume).
struct TVideoTiming {
    double FrameTimer = 0;              // wall-clock seconds at which the current picture is due
    double LastPictureTime = 0;         // time of the picture timed before
    double LastFrameDelay = 0.04;       // the last plausible distance between two pictures
    double CurrentPictureTime = 0;      // time of the picture last taken from the slot
    int64_t CurrentPictureWallTime = 0; // when it was taken (microseconds)
};

// The timing of a video stream that starts now.
TVideoTiming StartVideoTiming(int64_t nowMicroseconds);

// The video clock: the current picture's time, advanced by the wall time since it was taken
// unless playback is paused.
double VideoClockReading(const TVideoTiming& timing, bool paused, int64_t nowMicroseconds);

// How long to wait (seconds, at least 0.01) before the next picture, whose time is
// pictureTime, and advances the frame timer. With audio, the audio clock is the master: a
// picture more than one frame late is shown at once, one more than a frame early waits twice
// its duration; differences of 10 s or more are not corrected (a jump, not a drift).
double TargetDelay(TVideoTiming& timing, double pictureTime, bool hasAudio, double masterClock,
                   int64_t nowMicroseconds);

// The timer for a delay: delay * 1000 + 0.5 rounded to nearest (ties to even) milliseconds,
// at least 1.
int RefreshMilliseconds(double delaySeconds);

// The next refresh when there is no picture to time: soon with video (the decoder is about to
// fill the slot; less eagerly while paused, when it will not), every 40 ms for the audio
// waveform, every 100 ms with neither.
int IdleRefreshMilliseconds(bool hasVideo, bool hasAudio, bool paused);

// Resuming after a pause: the clock goes on from the time it stood at, and the frame timer
// moves by the wall time since the current picture was taken, so that the next picture is
// timed from now.
void ResumeVideoTiming(TVideoTiming& timing, int64_t nowMicroseconds);

} // namespace cw

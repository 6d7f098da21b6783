#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// How long the rest of a queue of conversions will take, from the work done so far: the
// media seconds converted per second of (unpaused) work, over the media still to convert.
// Front ends feed it the queue's progress and ask it for the time left; it holds no clock
// of its own, so a test can play any history through it. One thread at a time.
namespace cw {

class TQueueEstimate {
public:
    using TClock = std::chrono::steady_clock;

    // A new queue: each file's expected output length in milliseconds, in queue order.
    // A length below 0 is unknown until the file's progress tells it, and taken meanwhile
    // as the mean of the lengths known.
    void Begin(std::vector<int64_t> lengthsMs, TClock::time_point now);
    // A file joins the queue after it began (added or marked for converting meanwhile);
    // returns its index.
    size_t Add(int64_t lengthMs, TClock::time_point now);
    // The file has converted doneMs of its output so far; a lengthMs above 0 is the file's
    // output length as its conversion knows it, which replaces the expected one.
    void Progress(size_t file, int64_t doneMs, int64_t lengthMs, TClock::time_point now);
    // The file converted to its end: all of it counts as work done.
    void Finished(size_t file, TClock::time_point now);
    // The file failed or was skipped: what it did counts, nothing of it remains.
    void Dropped(size_t file, TClock::time_point now);
    void Pause(TClock::time_point now);
    void Resume(TClock::time_point now);

    // The time the rest of the queue will take; none until the rate is steady (a few
    // seconds of work with media converted), after the last file, and while paused.
    std::optional<std::chrono::seconds> TimeLeft(TClock::time_point now) const;
    // While paused: the time the rest will take once resumed, at the pace before the pause;
    // none otherwise or while it is not known.
    std::optional<std::chrono::seconds> PausedTimeLeft() const;
    // The share of the queue's media converted so far, from 0 to 1; 0 while lengths are
    // unknown.
    double DoneFraction() const;

private:
    struct rFile {
        int64_t LengthMs = -1; // -1: unknown
        int64_t DoneMs = 0;
        bool Ended = false;
    };
    struct rSample {
        TClock::duration Worked; // unpaused time since Begin
        int64_t DoneMs;          // media converted by then, all files together
    };

    TClock::duration Worked(TClock::time_point now) const;
    std::optional<std::chrono::seconds> LeftAt(TClock::duration worked) const;
    int64_t DoneMs() const;
    int64_t RemainingMs() const;
    void Record(TClock::time_point now);

    std::vector<rFile> Files_;
    TClock::time_point Started_{};
    TClock::duration PausedFor_{};
    std::optional<TClock::time_point> PausedSince_;
    // The history the rate is taken over: the oldest sample is at most one window old, so
    // a slow first file stops weighing on the estimate once later files run faster.
    std::deque<rSample> History_;
};

// A time left in whole minutes, to the nearest.
int64_t RoundedMinutes(std::chrono::seconds left);

// "about 3 min left, done at 14:32" ("less than a minute left, …", "about 1 h 05 min
// left, …") for the time left and the local time the queue will be done at.
std::string QueueTimeText(std::chrono::seconds left, const std::tm& finish);

} // namespace cw

/*
 * Tracks each file's media progress and a short history of samples, each a pair of unpaused work
 * time and total media done. Each Begin, Add, Progress, Finished or Dropped call updates the files
 * and records a sample. Worked subtracts paused time, so the pace compares media converted with
 * unpaused work only. LeftAt takes the pace since the oldest kept sample and applies it to the
 * media still remaining. Begin resets files, pause state and history.
 */
#include "job/QueueEstimate.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace cw {

namespace {

using namespace std::chrono_literals;

// The rate is taken over the last half minute of work: long enough to smooth the pauses
// between files (opening, writing headers), short enough to follow a change of pace.
constexpr auto kRateWindow = 30s;
// Before this much work the rate says more about opening the first file than about the
// queue.
constexpr auto kSteadyAfter = 3s;

} // namespace

void TQueueEstimate::Begin(std::vector<int64_t> lengthsMs, TClock::time_point now) {
    Files_.clear();
    for (int64_t length : lengthsMs)
        Files_.push_back({std::max<int64_t>(length, -1), 0, false});
    Started_ = now;
    PausedFor_ = {};
    PausedSince_.reset();
    History_.clear();
    Record(now);
}

void TQueueEstimate::Progress(size_t file, int64_t doneMs, int64_t lengthMs,
                              TClock::time_point now) {
    // Reports for an unlisted index or an ended file are ignored, so a late report cannot revive a
    // dropped file.
    if (file >= Files_.size() || Files_[file].Ended)
        return;
    rFile& entry = Files_[file];
    if (lengthMs > 0)
        entry.LengthMs = lengthMs;
    // Progress never goes back: a smaller doneMs keeps the earlier value.
    entry.DoneMs = std::max(entry.DoneMs, doneMs);
    if (entry.LengthMs >= 0)
        entry.LengthMs = std::max(entry.LengthMs, entry.DoneMs);
    Record(now);
}

void TQueueEstimate::Finished(size_t file, TClock::time_point now) {
    if (file >= Files_.size())
        return;
    rFile& entry = Files_[file];
    // An unknown length becomes what was done, so -1 with 45000 done becomes 45000, and the
    // finished file adds nothing to the remaining media.
    entry.LengthMs = std::max(entry.LengthMs, entry.DoneMs);
    entry.DoneMs = entry.LengthMs;
    entry.Ended = true;
    Record(now);
}

void TQueueEstimate::Dropped(size_t file, TClock::time_point now) {
    if (file >= Files_.size())
        return;
    // Its DoneMs stays, so its work still counts in the pace, while RemainingMs skips ended files.
    Files_[file].Ended = true;
    Record(now);
}

void TQueueEstimate::Pause(TClock::time_point now) {
    if (!PausedSince_)
        PausedSince_ = now;
}

void TQueueEstimate::Resume(TClock::time_point now) {
    if (!PausedSince_)
        return;
    PausedFor_ += now - *PausedSince_;
    PausedSince_.reset();
}

size_t TQueueEstimate::Add(int64_t lengthMs, TClock::time_point now) {
    Files_.push_back({std::max<int64_t>(lengthMs, -1), 0, false});
    Record(now);
    return Files_.size() - 1;
}

std::optional<std::chrono::seconds> TQueueEstimate::TimeLeft(TClock::time_point now) const {
    if (PausedSince_)
        return std::nullopt;
    return LeftAt(Worked(now));
}

std::optional<std::chrono::seconds> TQueueEstimate::PausedTimeLeft() const {
    if (!PausedSince_)
        return std::nullopt;
    // Work is measured up to the start of the pause, so the answer stays the same for as long as
    // the pause lasts.
    return LeftAt(Worked(*PausedSince_));
}

std::optional<std::chrono::seconds> TQueueEstimate::LeftAt(TClock::duration worked) const {
    const int64_t remaining = RemainingMs();
    if (remaining <= 0 || worked < kSteadyAfter || History_.empty())
        return std::nullopt;
    const rSample& oldest = History_.front();
    const double media = double(DoneMs() - oldest.DoneMs);
    const double wall = std::chrono::duration<double, std::milli>(worked - oldest.Worked).count();
    if (media <= 0 || wall <= 0)
        return std::nullopt;
    // Example: 60000 ms remaining, with 30000 ms of media converted over 10000 ms of work since
    // the oldest sample, gives 60000·10000/30000/1000 = 20 s. The added 0.5 rounds to the nearest
    // second.
    const double secondsLeft = double(remaining) * wall / media / 1000.0;
    return std::chrono::seconds(int64_t(secondsLeft + 0.5));
}

double TQueueEstimate::DoneFraction() const {
    const int64_t remaining = RemainingMs();
    const int64_t done = DoneMs();
    if (remaining < 0 || done + remaining <= 0)
        return 0;
    return double(done) / double(done + remaining);
}

TQueueEstimate::TClock::duration TQueueEstimate::Worked(TClock::time_point now) const {
    // While paused, the clock stops at the pause start, and PausedFor_ holds only completed
    // pauses.
    const TClock::time_point until = PausedSince_ ? *PausedSince_ : now;
    return until - Started_ - PausedFor_;
}

int64_t TQueueEstimate::DoneMs() const {
    return std::accumulate(Files_.begin(), Files_.end(), int64_t(0),
                           [](int64_t sum, const rFile& file) { return sum + file.DoneMs; });
}

// -1 while files remain whose length is unknown and no length is known to stand in.
int64_t TQueueEstimate::RemainingMs() const {
    // An unknown length is counted as the mean of all known lengths, ended files included.
    // Example: known 40000 and 20000 make an unknown file count as 30000.
    int64_t knownSum = 0;
    int64_t knownCount = 0;
    for (const rFile& file : Files_)
        if (file.LengthMs >= 0) {
            knownSum += file.LengthMs;
            ++knownCount;
        }
    int64_t remaining = 0;
    for (const rFile& file : Files_) {
        if (file.Ended)
            continue;
        if (file.LengthMs < 0 && knownCount == 0)
            return -1;
        const int64_t length = file.LengthMs >= 0 ? file.LengthMs : knownSum / knownCount;
        remaining += std::max<int64_t>(length - file.DoneMs, 0);
    }
    return remaining;
}

void TQueueEstimate::Record(TClock::time_point now) {
    const TClock::duration worked = Worked(now);
    // Samples are appended in order of worked time, which the trimming below relies on.
    History_.push_back({worked, DoneMs()});
    // Keep one sample at or before the window's start, so the rate always spans the window.
    while (History_.size() > 2 && History_[1].Worked <= worked - kRateWindow)
        History_.pop_front();
}

int64_t RoundedMinutes(std::chrono::seconds left) {
    // Adding 30 rounds half a minute up: 89 s gives 1 and 90 s gives 2.
    return (left.count() + 30) / 60;
}

std::string QueueTimeText(std::chrono::seconds left, const std::tm& finish) {
    const int64_t minutes = RoundedMinutes(left);
    char text[96];
    if (minutes < 1)
        std::snprintf(text, sizeof text, "less than a minute left");
    else if (minutes < 60)
        std::snprintf(text, sizeof text, "about %lld min left", static_cast<long long>(minutes));
    else
        std::snprintf(text, sizeof text, "about %lld h %02lld min left",
                      static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", finish.tm_hour, finish.tm_min);
    return std::string(text) + ", done at " + clock;
}

} // namespace cw

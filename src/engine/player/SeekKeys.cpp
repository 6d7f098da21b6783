#include "player/SeekKeys.h"

#include "player/Player.h"

#include <algorithm>
#include <cstdlib>

namespace cw {
namespace {

constexpr int64_t Second = 1'000'000;
// A move whose picture has not come in this long (a seek that failed, a file without
// pictures) no longer holds up the next one.
constexpr std::chrono::seconds AimLifetime{2};

// How far each move by time goes, in microseconds.
int64_t Distance(TSeekKey key) {
    switch (key) {
    case TSeekKey::skBack:
        return -Second;
    case TSeekKey::skForward:
        return Second;
    case TSeekKey::skFarBack:
        return -10 * Second;
    case TSeekKey::skFarForward:
        return 10 * Second;
    default:
        return 0;
    }
}

} // namespace

bool TKeySeeker::Moving() const {
    return Target_ >= 0 && std::chrono::steady_clock::now() - Since_ < AimLifetime;
}

int64_t TKeySeeker::Base() const {
    return Moving() ? Aim_ : Shown_;
}

void TKeySeeker::Aim(int64_t target, int64_t aim) {
    Target_ = target;
    Aim_ = aim;
    Since_ = std::chrono::steady_clock::now();
    Placed_ = Player_.Seek(target);
    // Already there (Home on the first picture): the player reports no move, and none is
    // needed to wait for.
    const int64_t frame = Player_.FrameDuration();
    if (Placed_ && frame > 0 && Shown_ <= target && target < Shown_ + frame)
        Target_ = -1;
}

void TKeySeeker::Press(TSeekKey key, int64_t duration) {
    const int64_t end = duration >= 0 ? duration : INT64_MAX / 2;
    switch (key) {
    case TSeekKey::skFrameBack:
    case TSeekKey::skFrameForward: {
        const int64_t frame = Player_.FrameDuration();
        if (frame <= 0)
            return;
        if (!Player_.Paused())
            Player_.Pause();
        const int64_t aim =
            std::clamp<int64_t>(Base() + (key == TSeekKey::skFrameBack ? -frame : frame), 0, end);
        // A quarter of a picture into the one wanted: rounding never lands on its neighbour.
        Aim(std::min(aim + frame / 4, end), aim);
        return;
    }
    case TSeekKey::skFirst:
        Aim(0, 0);
        return;
    case TSeekKey::skLast:
        // The player lands past-the-end seeks on the last picture.
        Aim(end, end);
        return;
    default: {
        const int64_t target = std::clamp<int64_t>(Base() + Distance(key), 0, end);
        Aim(target, target);
        return;
    }
    }
}

void TKeySeeker::Shown(int64_t position) {
    Shown_ = position;
    // The picture shown at the target starts at most a picture before it (sound, without
    // pictures, is reported within a tenth of a second of it).
    const int64_t frame = Player_.FrameDuration();
    const int64_t reach = frame > 0 ? frame : Second / 10;
    if (Target_ >= 0 && Placed_ && std::llabs(Target_ - position) <= reach &&
        (frame <= 0 || position <= Target_))
        Target_ = -1;
}

bool TKeySeeker::Retry() {
    if (Target_ >= 0 && !Placed_)
        Placed_ = Player_.Seek(Target_);
    return Target_ >= 0 && !Placed_;
}

} // namespace cw

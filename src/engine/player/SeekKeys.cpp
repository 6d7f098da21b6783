#include "player/SeekKeys.h"

#include "player/Player.h"

#include <algorithm>

namespace cw {
namespace {

constexpr int64_t Second = 1'000'000;

// How far each move goes, in microseconds (0 for the moves that are not by time).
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

void SeekByKey(TCustomPlayer& player, TSeekKey key, int64_t position, int64_t duration) {
    switch (key) {
    case TSeekKey::skFrameBack:
        player.StepFrames(-1);
        return;
    case TSeekKey::skFrameForward:
        player.StepFrames(1);
        return;
    case TSeekKey::skFirst:
        player.Seek(0);
        return;
    case TSeekKey::skLast:
        // The player lands past-the-end seeks on the last picture.
        player.Seek(duration >= 0 ? duration : INT64_MAX / 2);
        return;
    default:
        break;
    }
    int64_t target = std::max<int64_t>(position, 0) + Distance(key);
    if (duration >= 0)
        target = std::min(target, duration);
    player.Seek(std::max<int64_t>(target, 0));
}

} // namespace cw

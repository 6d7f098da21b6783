#pragma once

#include <cstdint>

// The moves of the keys every player window shares (the preview, the Trim page and
// clipwright-cli --play): each front end maps its own keys onto these.
namespace cw {

class TCustomPlayer;

enum class TSeekKey {
    skBack,         // Left: one second back
    skForward,      // Right: one second on
    skFarBack,      // Shift+Left: ten seconds back
    skFarForward,   // Shift+Right: ten seconds on
    skFrameBack,    // comma: one picture back, pausing first
    skFrameForward, // period: one picture on, pausing first
    skFirst,        // Home: the first picture
    skLast,         // End: the last picture
};

// Carries out key on player, whose last reported position is position and whose length is
// duration (microseconds; duration < 0 when unknown). Seeks stay within the file.
void SeekByKey(TCustomPlayer& player, TSeekKey key, int64_t position, int64_t duration);

} // namespace cw

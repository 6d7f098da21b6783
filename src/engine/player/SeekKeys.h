#pragma once

#include <chrono>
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

// Carries out the keys' moves on one player, on the thread that receives its position
// reports. A move counts from where the move before it is going until a picture there has
// been shown, so that quick presses add up: five presses of Right go five seconds on however
// fast they come. A seek the player cannot take yet (it is still carrying out one) waits for
// Retry.
class TKeySeeker {
public:
    explicit TKeySeeker(TCustomPlayer& player) : Player_(player) {}

    // duration: the file's length in microseconds, < 0 when unknown. Seeks stay within it.
    void Press(TSeekKey key, int64_t duration);
    // The player showed the picture at position (microseconds): its position report.
    void Shown(int64_t position);
    // Places a seek the player could not take yet; true while one still waits.
    bool Retry();
    // The last move's picture has not been shown yet.
    bool Moving() const;

private:
    // Where the next move counts from.
    int64_t Base() const;
    void Aim(int64_t target, int64_t base);

    TCustomPlayer& Player_;
    int64_t Shown_ = 0;   // the last position reported
    int64_t Target_ = -1; // the last move's seek, until it is shown; -1 none
    int64_t Aim_ = 0;     // the time of the picture that move goes to
    bool Placed_ = false; // the player took the seek to Target_
    std::chrono::steady_clock::time_point Since_; // when Target_ was set
};

} // namespace cw

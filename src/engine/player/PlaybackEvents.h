#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// What the other threads ask of a playback's event loop.
namespace cw {

enum class TPlaybackEvent {
    Refresh, // a refresh timer is due
    Quit,    // close the playback
    Redraw,  // draw again (the aspect ratio changed)
    Capture, // copies of the display are wanted
};

// The event loop's own queue. (SDL's event queue would not do: SDL wakes a thread that waits
// for its events only through a window of its own making, never through a caller's window.)
// Small by nature: a refresh timer or two, and the requests of the player's operations.
class TPlaybackEvents {
public:
    void Post(TPlaybackEvent event);
    // The next event, waiting up to wait for one; false when none came.
    bool Take(TPlaybackEvent& event, std::chrono::milliseconds wait);

private:
    std::mutex Lock_;
    std::condition_variable Posted_;
    std::deque<TPlaybackEvent> Events_; // guarded by Lock_
};

// A one-shot SDL timer that posts Refresh to the playback with that serial after milliseconds
// (0 counts as 1), if the playback still exists then. Returns the timer's id. Any thread.
int ScheduleRefresh(uint32_t serial, int milliseconds);
// Where the timers of the playback with serial post; events null forgets the playback. One
// playback at a time has timers.
void SetRefreshTarget(uint32_t serial, TPlaybackEvents* events);

} // namespace cw

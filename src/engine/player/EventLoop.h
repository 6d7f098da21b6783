#pragma once

#include <SDL_events.h>

#include <cstdint>

// The event-loop thread of a playback (what the player calls its play thread).
namespace cw {

struct TPlayContext;

// The playback's own SDL events; user.code carries the playback's serial, so that an event
// left over from an earlier playback is ignored.
inline constexpr Uint32 RefreshEvent = SDL_USEREVENT + 1; // a refresh timer is due
inline constexpr Uint32 QuitEvent = SDL_USEREVENT + 2;    // close the playback
inline constexpr Uint32 RedrawEvent = SDL_USEREVENT + 3;  // draw again (aspect changed)
inline constexpr Uint32 CaptureEvent = SDL_USEREVENT + 4; // copies of the display are wanted

// Posts one of the events above for the playback with that serial. Any thread.
void PushPlaybackEvent(Uint32 type, uint32_t serial);
// A refresh event for the playback in milliseconds (0 counts as 1); the timer's id. Any thread.
int ScheduleRefresh(uint32_t serial, int milliseconds);

// The thread's body. Starts the video subsystem and the drawing surface in window (0: a
// window of its own) and reports the start in LoopStatus; raises psPlay; handles events
// until the playback is to close; closes it (the read thread and with it every other thread
// of the playback ends, the display goes) and raises psStop.
void RunEventLoop(TPlayContext& context, uintptr_t window);

} // namespace cw

#pragma once

#include <cstdint>

// The event-loop thread of a playback (what the player calls its play thread).
namespace cw {

struct TPlayContext;

// The thread's body. Starts the video subsystem and the drawing surface in window (0: a
// window of its own) while the file opens, and reports the start in LoopStatus; once Open says
// the file plays, raises psPlay and handles the playback's events and SDL's window events
// until the playback is to close; closes it (the read thread and with it every other thread
// of the playback ends, the display goes) and raises psStop.
void RunEventLoop(TPlayContext& context, uintptr_t window);

} // namespace cw

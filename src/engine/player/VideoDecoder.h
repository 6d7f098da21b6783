#pragma once

// The video decoding thread of a playback.
namespace cw {

struct TPlayContext;

// The thread's body: takes packets from the video queue, decodes them, gives each picture
// its time, offers it to OnHook when the player asks for that, converts it into the picture
// slot and waits there until the display has taken it. Returns when the queue or the slot is
// aborted, or when no picture can be converted.
void RunVideoDecoder(TPlayContext& context);

} // namespace cw

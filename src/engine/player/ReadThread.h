#pragma once

// The read thread of a playback: opening the file and demultiplexing it into the queues.
namespace cw {

struct TPlayContext;

// The thread's body. Opens the file, chooses and opens the streams and sets OpenStatus to 1,
// then reads packets into the queues, carrying out pause and seek requests, until the abort
// request; on the way out it closes the streams (the input itself stays open for the
// context's owner to close). When opening fails it sets OpenError and OpenStatus -1, closes
// what it opened and returns.
void RunReadThread(TPlayContext& context);

} // namespace cw

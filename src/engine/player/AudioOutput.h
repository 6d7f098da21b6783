#pragma once

#include <string>

// The player's own audio device: opened for the audio stream, fed by the SDL callback.
namespace cw {

struct TPlayContext;

// Read thread: opens a device for the context's open audio decoder (signed 16-bit in the
// machine's byte order, the decoder's rate, its channels up to two) and the decoder that
// feeds it; the device starts paused. False with SDL's text in error.
bool OpenAudioOutput(TPlayContext& context, std::string& error);
// Read thread: the callbacks begin.
void StartAudioOutput(TPlayContext& context);
// Read thread: closes the device (after its last callback has returned) and frees the
// decoder that fed it. Abort the audio queue first so that a callback ends quickly.
void CloseAudioOutput(TPlayContext& context);

} // namespace cw

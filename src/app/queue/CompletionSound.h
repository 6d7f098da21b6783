#pragma once

#include <QString>

namespace cw {

// Loads the sound library; call on the GUI thread before the first sound. False leaves the
// program without sounds.
bool LoadSoundLibrary();

// Plays the WAV file once and returns when it has ended; false, silently, when it cannot be
// played. Called on a conversion's own thread, never on the GUI thread.
bool PlayCompletionSound(const QString& fileName);

} // namespace cw

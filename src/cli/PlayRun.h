#pragma once

#include <string>

// clipwright-cli --play: one file played in a window of the player's own.
namespace cw::cli {

// Loads the player's libraries and plays fileName in a window sized to its video (640x480
// with the sound's waveform for files without video) until its end, Esc, closing the window
// or Ctrl-C. Space pauses and resumes, Left and Right seek 10 s back and forth. Returns the
// exit status: 0 after playing, 1 when the file cannot be played (the player's text goes to
// standard error), 128 + the signal when interrupted.
int PlayFile(const std::string& fileName);

} // namespace cw::cli

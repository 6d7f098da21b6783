#pragma once

#include "ffutils/Bitmap24.h"

#include <cstdint>
#include <functional>

// The player component's state values and event types.
namespace cw {

// What a player reports through OnState. psStep belongs to the type; nothing raises it.
enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

// The mixing volume of the audio output: 0 is silence, 128 the samples as they are. Larger
// values are handed to the mixer unchanged and amplify (with clipping).
using TAudioVolume = int;
inline constexpr TAudioVolume FullAudioVolume = 128;

// A file has opened (duration in microseconds, -1 when unknown, 0 for a still image; frame
// size -1 x -1 without video). The handler may set the size of the drawing surface.
using TFileOpenEvent =
    std::function<void(int64_t ADuration, int32_t AFrameWidth, int32_t AFrameHeight,
                       int32_t& AScreenWidth, int32_t& AScreenHeight)>;
// A decoded picture, as a bitmap the handler may change before it is shown; APTS in
// microseconds from the start of the file.
using THookEvent = std::function<void(TBitmap24& ABitmap, int64_t APTS)>;
// The playing position, in microseconds from the start of the file.
using TPositionEvent = std::function<void(int64_t APTS)>;
using TPlayStateEvent = std::function<void(TPlayState AState)>;
// A key pressed in the player's window (an SDL key code).
// AKey: the SDL key code, with KeyShiftFlag added while Shift is held.
using TKeyEvent = std::function<void(int32_t AKey)>;
inline constexpr int32_t KeyShiftFlag = 0x10000000; // no SDL key code uses this bit
// Something was presented in the window: APictureTime is the time of the picture shown (in
// seconds of the stream; NaN for the audio waveform) and AMasterClock the time the master
// clock read when it was shown. For measurements; must return at once.
using TPresentEvent = std::function<void(double APictureTime, double AMasterClock)>;

} // namespace cw

#pragma once

extern "C" {
#include <libavutil/rational.h>
}

// Where a picture goes in the drawing surface: its display aspect ratio and the centred
// rectangle that keeps it. Pure arithmetic, shared by the display and its tests.
namespace cw {

struct TDisplayRect {
    int X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const TDisplayRect&) const = default;
};

// The display aspect ratio of a picture. aspectRatio < 0 fills the display (when it has a
// size); > 0 forces that ratio; 0 takes the stream's sample aspect ratio, else the decoder's,
// else square pixels, times the picture's width / height. Single precision on purpose: the
// rounding of the placement below depends on it.
float PictureAspect(float aspectRatio, int displayWidth, int displayHeight, AVRational streamSar,
                    AVRational codecSar, int pictureWidth, int pictureHeight);

// The largest rectangle of that aspect that fits the display, with even width and height,
// centred and moved by the display's own offsets.
TDisplayRect PlacePicture(float aspect, int displayWidth, int displayHeight, int left = 0,
                          int top = 0);

} // namespace cw

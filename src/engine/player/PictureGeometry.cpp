/*
 * Computes a picture's display aspect ratio and its centred, even-sized placement from plain float
 * arithmetic, keeping no state.
 */
#include "player/PictureGeometry.h"

#include <cmath>

namespace cw {
namespace {

float RatioOf(AVRational ratio) {
    return ratio.den == 0 ? 0.0f : float(ratio.num) / float(ratio.den);
}

// Round to nearest, then drop the lowest bit: YUV pictures are placed on even sizes.
int EvenRound(float value) {
    return int(std::lround(value)) & ~1;
}

} // namespace

float PictureAspect(float aspectRatio, int displayWidth, int displayHeight, AVRational streamSar,
                    AVRational codecSar, int pictureWidth, int pictureHeight) {
    // A negative ratio with a zero-sized display fails this test and the next one, so it is
    // handled like 0.
    if (aspectRatio < 0 && displayWidth != 0 && displayHeight != 0)
        return float(displayWidth) / float(displayHeight);
    if (aspectRatio > 0)
        return aspectRatio;
    float aspect = streamSar.num != 0 ? RatioOf(streamSar) : RatioOf(codecSar);
    if (aspect <= 0)
        aspect = 1.0f;
    if (pictureHeight > 0)
        aspect = aspect * float(pictureWidth) / float(pictureHeight);
    return aspect;
}

TDisplayRect PlacePicture(float aspect, int displayWidth, int displayHeight, int left, int top) {
    int height = displayHeight;
    // Fits the height first. For aspect 16/9 on 800x600, 1066.67 rounds to 1067 and drops to 1066,
    // which exceeds 800, so the width becomes 800 and the height 450, placed at (0, 75).
    int width = EvenRound(float(height) * aspect);
    if (width > displayWidth) {
        width = displayWidth;
        height = aspect > 0 ? EvenRound(float(width) / aspect) : displayHeight;
    }
    return {left + (displayWidth - width) / 2, top + (displayHeight - height) / 2, width, height};
}

} // namespace cw

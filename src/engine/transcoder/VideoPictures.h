#pragma once

#include "transcoder/OptionState.h"

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

// Picture operations the video path does on the planes itself, without a filter graph:
// cutting an area out of a picture, painting a picture in the pad colour, locating the area
// inside the padding, and deinterlacing by blending lines. They read the layout from the pixel
// format's description, so planar and packed formats with 8 to 16 bits per component work
// alike; bitstream, palette, float and hardware formats are refused. Each function returns
// false for a picture it cannot handle and leaves its output untouched then.
namespace cw {

// An owned picture, freed with av_frame_free.
struct TVideoFrameFree {
    void operator()(AVFrame* frame) const;
};
using TVideoFramePtr = std::unique_ptr<AVFrame, TVideoFrameFree>;

// A new blank picture; raises FFmpegException when there is no memory for one.
TVideoFramePtr NewVideoFrame();

// Makes view a new reference to picture showing only the width × height area whose top left
// corner is (left, top); no pixel is copied. The area must lie inside the picture. Chroma
// planes start at the subsampled position, rounded down, so an odd band shifts colour by
// half a pixel at most; packed formats that share chroma between two pixels need an even
// left edge.
bool CropPicture(AVFrame* view, const AVFrame* picture, int top, int left, int width, int height);

// The plane pointers of the area of picture whose top left corner is (left, top), with the
// picture's own line sizes. Same limits as CropPicture.
bool PictureArea(const AVFrame* picture, int top, int left, uint8_t* area[4]);

// Paints every pixel of the writable picture in colour (the YCbCr pad colour; RGB formats
// get its RGB equivalent, alpha is made opaque).
bool PaintPicture(AVFrame* picture, const TPadColor& colour);

// Writes into target (writable, of source's format and size) a progressive picture made by
// blending every line of source with the lines above and below it (weights 1, 2, 1), which
// removes the combing of interlaced content. Components must be 8 bits, or 9 to 16 bits in
// native-endian words.
bool BlendDeinterlace(AVFrame* target, const AVFrame* source);

} // namespace cw

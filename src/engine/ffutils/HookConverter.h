#pragma once

#include "ffutils/Bitmap24.h"

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

// Turning decoded pictures into 24-bit bitmaps for the hook and preview events.
namespace cw {

// A picture as the libraries hand it out: up to four planes and their line sizes (bytes from
// one row to the next). The planes belong to whoever made the picture.
struct TPicture {
    uint8_t* Data[4] = {};
    int LineSize[4] = {};
};

// The planes of a decoded frame (still owned by the frame).
TPicture PictureOf(const AVFrame& frame);

// Converts a stream of pictures into one bitmap, keeping the bitmap, the conversion buffer and
// the scaler between calls so that equally sized pictures need no new allocations. Used by one
// thread at a time. The libraries must stay loaded while it holds a buffer or a scaler.
struct THookConverter {
    THookConverter() = default;
    ~THookConverter();
    THookConverter(const THookConverter&) = delete;
    THookConverter& operator=(const THookConverter&) = delete;

    AVPixelFormat TargetFormat = AV_PIX_FMT_BGR24;
    std::unique_ptr<TBitmap24> Bitmap; // the last picture converted; none until the first
    uint8_t* Buffer = nullptr;         // av_malloc'd planes of Picture
    int BufferSize = 0;
    TPicture Picture; // the converted picture, in Buffer
    // The planes the bitmap was last filled from: the caller's own picture when it already
    // was in TargetFormat (then valid only as long as that picture is), else Picture. A hook
    // that edits the bitmap copies its rows back here; rows of these planes may be longer
    // than the bitmap's Width() * 3 bytes.
    TPicture CurrentPicture;
    SwsContext* Scaler = nullptr;     // picture -> TargetFormat
    SwsContext* BackScaler = nullptr; // TargetFormat -> picture, for hooks that edit the bitmap
};

// Releases everything the converter holds and sets every field to its initial value.
void ResetConverter(THookConverter& converter);

// Fills the converter's bitmap (made on first use, then resized) with the picture, rows in
// picture order. A picture already in the target format is copied as it is; any other is
// converted through the converter's buffer. False only when no scaler can be made for the
// source format and size (the bitmap's content is then unspecified).
bool PictureToBitmap(THookConverter& converter, const TPicture& picture, AVPixelFormat sourceFormat,
                     int width, int height);

} // namespace cw

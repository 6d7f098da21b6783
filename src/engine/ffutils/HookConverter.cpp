#include "ffutils/HookConverter.h"

#include "loader/AVUtilStubs.h"
#include "loader/SwScaleStubs.h"

#include <algorithm>
#include <cstring>

namespace cw {
namespace {

// Line sizes of the conversion buffer are rounded up to this, which the scaler's vector code
// wants for its output.
constexpr int BufferAlign = 32;

// Makes sure the buffer holds a picture of the size in the target format; grows it only when
// it is too small. False when memory runs out (the buffer is then gone).
bool PrepareBuffer(THookConverter& converter, int width, int height) {
    int size =
        AVUtilStubs.av_image_get_buffer_size(converter.TargetFormat, width, height, BufferAlign);
    if (size < 0)
        return false;
    if (converter.Buffer == nullptr || size > converter.BufferSize) {
        AVUtilStubs.av_freep(&converter.Buffer);
        converter.BufferSize = 0;
        converter.Buffer = static_cast<uint8_t*>(AVUtilStubs.av_malloc(size));
        if (converter.Buffer == nullptr)
            return false;
        converter.BufferSize = size;
    }
    return AVUtilStubs.av_image_fill_arrays(converter.Picture.Data, converter.Picture.LineSize,
                                            converter.Buffer, converter.TargetFormat, width, height,
                                            BufferAlign) >= 0;
}

} // namespace

TPicture PictureOf(const AVFrame& frame) {
    TPicture picture;
    for (int plane = 0; plane < 4; ++plane) {
        picture.Data[plane] = frame.data[plane];
        picture.LineSize[plane] = frame.linesize[plane];
    }
    return picture;
}

THookConverter::~THookConverter() {
    // Without the libraries the memory cannot be handed back; that only happens when a
    // program unloads them under a live converter, and leaking beats calling a null entry.
    if (AVUtilStubs.av_free && SwScaleStubs.sws_freeContext)
        ResetConverter(*this);
}

void ResetConverter(THookConverter& converter) {
    converter.TargetFormat = AV_PIX_FMT_BGR24;
    converter.Bitmap.reset();
    AVUtilStubs.av_freep(&converter.Buffer);
    converter.BufferSize = 0;
    converter.Picture = {};
    converter.CurrentPicture = {};
    if (converter.Scaler)
        SwScaleStubs.sws_freeContext(converter.Scaler);
    converter.Scaler = nullptr;
    if (converter.BackScaler)
        SwScaleStubs.sws_freeContext(converter.BackScaler);
    converter.BackScaler = nullptr;
}

bool PictureToBitmap(THookConverter& converter, const TPicture& picture, AVPixelFormat sourceFormat,
                     int width, int height) {
    if (width < 0 || height < 0)
        return false;
    if (!converter.Bitmap)
        converter.Bitmap = std::make_unique<TBitmap24>();
    converter.Bitmap->SetSize(width, height);

    if (sourceFormat == converter.TargetFormat) {
        converter.CurrentPicture = picture;
    } else {
        // A buffer that cannot be had is treated like a scaler that cannot be made: there is
        // nothing to convert into.
        if (!PrepareBuffer(converter, width, height))
            return false;
        // The scaler aborts the process on a format id it has never heard of (a decoder
        // that has not settled its format yet reports "none"), instead of refusing it.
        if (sourceFormat <= AV_PIX_FMT_NONE || sourceFormat >= AV_PIX_FMT_NB)
            return false;
        converter.Scaler = SwScaleStubs.sws_getCachedContext(
            converter.Scaler, width, height, sourceFormat, width, height, converter.TargetFormat,
            SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (converter.Scaler == nullptr)
            return false;
        SwScaleStubs.sws_scale(converter.Scaler, picture.Data, picture.LineSize, 0, height,
                               converter.Picture.Data, converter.Picture.LineSize);
        converter.CurrentPicture = converter.Picture;
    }

    // Source rows may be padded beyond the pixels; only the pixels fit a bitmap row.
    size_t rowBytes = static_cast<size_t>(width) * 3;
    const uint8_t* source = converter.CurrentPicture.Data[0];
    int lineSize = converter.CurrentPicture.LineSize[0];
    for (int row = 0; row < height && source != nullptr; ++row)
        std::memcpy(converter.Bitmap->ScanLine(row),
                    source + static_cast<ptrdiff_t>(row) * lineSize, rowBytes);
    return true;
}

} // namespace cw

// RunCustomHook: the custom-hook notification sees every decoded picture as a 24-bit bitmap
// and may draw on it; the drawing goes back into the picture the outputs encode.
#include "transcoder/CustomFFmpeg.h"

#include "loader/SwScaleStubs.h"
#include "log/FFmpegLogger.h"

#include <cstring>
#include <exception>

namespace cw {

void TCustomFFmpeg::RunCustomHook(AVFrame& picture, int64_t pts) {
    THookConverter& converter = CustomHookConverter_;
    bool stopHook = false;
    if (!PictureToBitmap(converter, PictureOf(picture), AVPixelFormat(picture.format),
                         picture.width, picture.height)) {
        Log(this, llError, "Cannot initialize the toRGB conversion context");
        stopHook = true;
    } else if (CallCustomHook(*converter.Bitmap, pts, stopHook) && !CopyBitmapBack(picture)) {
        stopHook = true;
    }
    if (stopHook) {
        // No further calls in this run, and no video hook takes over either.
        CustomHookNotify_ = nullptr;
        HookAction_ = haStop;
        UsingFrameHooks_ = false;
    }
}

// Calls the handler with the bitmap's canvas locked; returns whether the bitmap is to be
// copied back (false too when the handler raised, which is logged and not fatal).
bool TCustomFFmpeg::CallCustomHook(TBitmap24& bitmap, int64_t pts, bool& stopHook) {
    bool update = true;
    stopHook = false;
    bool raised = false;
    std::string failure;
    {
        std::lock_guard canvas(bitmap.CanvasLock());
        try {
            CustomHookNotify_(*this, bitmap, FrameCounter_, pts, update, stopHook);
        } catch (const std::exception& error) {
            raised = true;
            failure = error.what();
        } catch (...) {
            raised = true;
        }
    }
    if (!raised)
        return update;
    // Logged with the canvas unlocked: the log line waits for the main thread, which may want
    // the canvas itself.
    Log(this, llError, "Error occurs OnCustomHook: " + failure);
    return false;
}

// The bitmap's rows go back into the planes it was filled from; a picture of another format
// is then converted back from those. False when no scaler can be made for the way back.
bool TCustomFFmpeg::CopyBitmapBack(AVFrame& picture) {
    THookConverter& converter = CustomHookConverter_;
    const TBitmap24& bitmap = *converter.Bitmap;
    const TPicture& current = converter.CurrentPicture;
    // Only the pixels: a plane's rows may be padded beyond them, a bitmap row is not.
    const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
    for (int row = 0; row < bitmap.Height(); ++row)
        std::memcpy(current.Data[0] + static_cast<ptrdiff_t>(row) * current.LineSize[0],
                    bitmap.ScanLine(row), rowBytes);
    const AVPixelFormat format = AVPixelFormat(picture.format);
    if (format == converter.TargetFormat)
        return true;
    converter.BackScaler = SwScaleStubs.sws_getCachedContext(
        converter.BackScaler, picture.width, picture.height, converter.TargetFormat, picture.width,
        picture.height, format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (converter.BackScaler == nullptr) {
        Log(this, llError, "Cannot initialize the fromRGB conversion context");
        return false;
    }
    SwScaleStubs.sws_scale(converter.BackScaler, converter.Picture.Data, converter.Picture.LineSize,
                           0, picture.height, picture.data, picture.linesize);
    return true;
}

} // namespace cw

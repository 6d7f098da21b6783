// The video part of the encoding set-up, and how the video path follows pictures that change
// size mid-stream: the crop and pad bands, the scaler that takes the cropped picture to the
// encoder's size and pixel format, and the temporary picture that scaling and padding write
// into.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVUtilStubs.h"
#include "loader/SwScaleStubs.h"
#include "log/FFmpegLogger.h"
#include "transcoder/VideoPictures.h"
#include "util/Format.h"

namespace cw {
namespace {

// The size the scaler or the graph must deliver: the encoder's size inside the padding.
int InnerWidth(const TOutStream& ost) {
    return ost.Config->Codec->width - ost.PadLeft - ost.PadRight;
}
int InnerHeight(const TOutStream& ost) {
    return ost.Config->Codec->height - ost.PadTop - ost.PadBottom;
}

} // namespace

int TCustomFFmpeg::ScalerFlags() const {
    int64_t flags = Options_.ScalerFlags;
    if (LibraryOptions_.Scaler != nullptr)
        AVUtilStubs.av_opt_get_int(LibraryOptions_.Scaler, "sws_flags", 0, &flags);
    return int(flags);
}

void TCustomFFmpeg::SetupVideoEncoding(TOutStream& ost, TInStream& ist) {
    AVCodecContext* enc = ost.Config->Codec;
    const AVCodecContext* dec = ist.Decoder;
    const TOptionState& o = Options_;
    if (enc->pix_fmt == AV_PIX_FMT_NONE)
        throw FFmpegException("Video pixel format is unknown, stream cannot be decoded");
    // Each run counts its own drops and duplicates for the report.
    DuplicatedFrames_ = 0;
    DroppedFrames_ = 0;

    ost.VideoCrop = (o.CropTop | o.CropBottom | o.CropLeft | o.CropRight) != 0;
    ost.VideoPad = (o.PadTop | o.PadBottom | o.PadLeft | o.PadRight) != 0;
    ost.TopBand = ost.BaseTopBand = o.CropTop;
    ost.BottomBand = ost.BaseBottomBand = o.CropBottom;
    ost.LeftBand = ost.BaseLeftBand = o.CropLeft;
    ost.RightBand = ost.BaseRightBand = o.CropRight;
    ost.PadTop = o.PadTop;
    ost.PadBottom = o.PadBottom;
    ost.PadLeft = o.PadLeft;
    ost.PadRight = o.PadRight;
    ost.BaseWidth = dec->width;
    ost.BaseHeight = dec->height;
    // Pictures stored on their side are turned upright by the filter graph, before scaling.
    // Crop and pad options name edges of the stored picture, so with them nothing is turned.
    const int rotation = UprightRotation(*ist.Stream);
    ost.Rotation = ost.VideoCrop || ost.VideoPad ? 0 : rotation;
    if (rotation != ost.Rotation)
        Log(this, llInfo, "Pictures are not turned upright: crop and pad options are given");

    if (UseFilters_ || ost.Rotation != 0) {
        // The graph crops, scales and converts; what it hands out is already the encoder's.
        LastError_.clear();
        if (ConfigureFilters(ist, ost) < 0) {
            LastError_ = LastError_.empty() ? std::string("Error opening filters!")
                                            : "Error opening filters: " + LastError_;
            throw FFmpegException(LastError_);
        }
        ost.VideoResample = 0;
        enc->bits_per_raw_sample = 0;
    } else {
        ost.ResampleWidth = dec->width - o.CropLeft - o.CropRight;
        ost.ResampleHeight = dec->height - o.CropTop - o.CropBottom;
        ost.ResamplePixFmt = dec->pix_fmt;
        ost.VideoResample = ost.ResampleWidth != InnerWidth(ost) ||
                            ost.ResampleHeight != InnerHeight(ost) || dec->pix_fmt != enc->pix_fmt;
        if (ost.VideoResample) {
            enc->bits_per_raw_sample = 0;
            // A stream that does not tell its pictures yet gets its scaler with the first one.
            if (dec->pix_fmt != AV_PIX_FMT_NONE && dec->width > 0 && dec->height > 0)
                MakeScaler(ost);
        }
    }
    // After the graph: it may have settled a new encoder size.
    if (ost.VideoResample)
        AllocTempPicture(ost, "Cannot allocate temp picture, check pix fmt");
    else if (ost.VideoPad)
        AllocTempPicture(ost, "avpicture_alloc fail");
}

void TCustomFFmpeg::AllocTempPicture(TOutStream& ost, const char* failure) {
    const AVCodecContext* enc = ost.Config->Codec;
    AVUtilStubs.av_frame_free(&ost.TempPicture);
    ost.TempPicture = AVUtilStubs.av_frame_alloc();
    if (ost.TempPicture == nullptr)
        throw FFmpegException(failure);
    ost.TempPicture->format = enc->pix_fmt;
    ost.TempPicture->width = enc->width;
    ost.TempPicture->height = enc->height;
    if (enc->width <= 0 || enc->height <= 0 ||
        AVUtilStubs.av_frame_get_buffer(ost.TempPicture, 0) < 0)
        throw FFmpegException(failure);
    // The borders are painted once: scaling and copying write only inside them, and a
    // picture the encoder still holds is copied whole before it is written again.
    if (ost.VideoPad && !PaintPicture(ost.TempPicture, Options_.PadColor))
        throw FFmpegException("error padding picture");
}

void TCustomFFmpeg::MakeScaler(TOutStream& ost) {
    const AVCodecContext* enc = ost.Config->Codec;
    if (ost.ScaleContext != nullptr)
        SwScaleStubs.sws_freeContext(ost.ScaleContext);
    ost.ScaleContext = nullptr;
    if (ost.ResampleWidth > 0 && ost.ResampleHeight > 0)
        ost.ScaleContext = SwScaleStubs.sws_getContext(
            ost.ResampleWidth, ost.ResampleHeight, AVPixelFormat(ost.ResamplePixFmt),
            InnerWidth(ost), InnerHeight(ost), enc->pix_fmt, ScalerFlags(), nullptr, nullptr,
            nullptr);
    if (ost.ScaleContext == nullptr)
        throw FFmpegException("Cannot get resampling context");
}

void TCustomFFmpeg::FollowPictureGeometry(TOutStream& ost, const TInStream& ist,
                                          const AVFrame* picture) {
    const int width = picture->width, height = picture->height;
    if (width - ost.LeftBand - ost.RightBand == ost.ResampleWidth &&
        height - ost.TopBand - ost.BottomBand == ost.ResampleHeight &&
        picture->format == ost.ResamplePixFmt)
        return;
    const char* name = AVUtilStubs.av_get_pix_fmt_name(AVPixelFormat(picture->format));
    Log(this, llQuiet,
        Format("Input Stream #%d.%d frame size changed to %dx%d, %s", ist.FileIndex, ist.Index,
               width, height, name != nullptr ? name : "none"));
    if (ost.BaseWidth <= 0 || ost.BaseHeight <= 0) {
        ost.BaseWidth = width;
        ost.BaseHeight = height;
    }
    // The bands keep their share of the picture, rounded down to even lines and columns;
    // at the size they were given for they stay exactly as given.
    const bool atBase = width == ost.BaseWidth && height == ost.BaseHeight;
    auto band = [atBase](int base, int extent, int baseExtent) {
        return atBase ? base : int((int64_t(extent) * base / baseExtent) & ~int64_t(1));
    };
    ost.TopBand = band(ost.BaseTopBand, height, ost.BaseHeight);
    ost.BottomBand = band(ost.BaseBottomBand, height, ost.BaseHeight);
    ost.LeftBand = band(ost.BaseLeftBand, width, ost.BaseWidth);
    ost.RightBand = band(ost.BaseRightBand, width, ost.BaseWidth);
    ost.ResampleWidth = width - ost.LeftBand - ost.RightBand;
    ost.ResampleHeight = height - ost.TopBand - ost.BottomBand;
    ost.ResamplePixFmt = picture->format;

    const AVCodecContext* enc = ost.Config->Codec;
    // Pictures that now match the encoder go through unscaled; any others need the scaler,
    // even when the first ones did not.
    ost.VideoResample = ost.ResampleWidth != InnerWidth(ost) ||
                        ost.ResampleHeight != InnerHeight(ost) || picture->format != enc->pix_fmt;
    if (!ost.VideoResample)
        return;
    if (ost.TempPicture == nullptr)
        AllocTempPicture(ost, "Cannot allocate temp picture, check pix fmt");
    MakeScaler(ost);
}

} // namespace cw

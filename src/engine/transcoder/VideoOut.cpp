// VideoOut: one decoded (or filtered) picture of an input stream becomes frames of an encoded
// video stream. The output keeps its own frame rate against the input clock ("vsync"): a
// picture that comes too early is dropped, one that leaves a gap is written more than once.
// Each written picture is cropped, scaled and padded to the encoder's size first.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVUtilStubs.h"
#include "loader/SwScaleStubs.h"
#include "log/FFmpegLogger.h"
#include "transcoder/VideoPictures.h"
#include "util/Format.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace cw {
namespace {

// Rate keeping by method: 0 passes time stamps through; 1 keeps a constant rate (drops and
// duplicates); 2 keeps a variable rate (drops, and skips time instead of duplicating); -1
// picks 1 or 2 by what the output format can store.
constexpr int PassThroughSync = 0;
constexpr int VariableRateSync = 2;

// How far (in frames) the input may run ahead or behind before frames are dropped or
// repeated.
constexpr double DropBelow = -1.1;
constexpr double DuplicateAbove = 1.1;
constexpr double VariableDropBelow = -0.6;
constexpr double VariableSkipAbove = 0.6;

// A gap longer than this is filled (or skipped) only when it lies within the input's length.
constexpr double LongGapSeconds = 60.0;

} // namespace

// Damaged files can put a picture days past the end of the input (a broken index). Filling
// such a gap would repeat one picture for millions of frames, and skipping it would give an
// output that lasts days; the picture is taken to follow the one before instead.
bool TCustomFFmpeg::ImplausibleGap(double inputTime, double gapSeconds) const {
    if (gapSeconds <= LongGapSeconds)
        return false;
    const double length = TotalDurationMs_ > 0 ? TotalDurationMs_ / 1000.0 : 0.0;
    return length <= 0 || inputTime > length + LongGapSeconds;
}

void TCustomFFmpeg::VideoOut(TOutStream& ost, TInStream& ist, AVFrame* picture) {
    if (ost.FilterGraph)
        FilterVideoPicture(ost, ist, picture);
    else
        EmitVideoPicture(ost, ist, picture, SyncInputTime(ost, Options_.StartTime));
}

int TCustomFFmpeg::VideoSyncCount(TOutStream& ost, double inputTime) {
    const double q = av_q2d(ost.Config->Codec->time_base);
    const int method = Options_.VideoSyncMethod;
    if (!(q > 0))
        return 1;
    const double frames = inputTime / q;
    if (method == PassThroughSync || (method < 0 && q <= 0.001)) {
        // The frame takes the input's time, but never one already written: the muxer would
        // refuse time stamps that go back.
        ost.SyncOpts = std::max<int64_t>(ost.SyncOpts, std::llround(frames));
        return 1;
    }
    const bool variable = method == VariableRateSync ||
                          (method < 0 && (ost.Config->File->oformat->flags & AVFMT_VARIABLE_FPS));
    const double ahead = frames - double(ost.SyncOpts);
    int count = 1;
    if (ImplausibleGap(inputTime, ahead * q)) {
        if (Options_.Verbosity > 2)
            Log(this, llVerbose, Format("*** time stamp %.3f s ignored", inputTime));
    } else if (ahead < DropBelow) {
        count = 0;
    } else if (variable) {
        if (ahead <= VariableDropBelow)
            count = 0;
        else if (ahead > VariableSkipAbove)
            ost.SyncOpts = std::llround(frames);
    } else if (ahead > DuplicateAbove) {
        count = int(std::min<double>(std::llround(ahead), INT_MAX));
    }
    const bool verbose = Options_.Verbosity > 2;
    if (count == 0) {
        ++DroppedFrames_;
        if (verbose)
            Log(this, llVerbose, "*** drop!");
    } else if (count > 1) {
        DuplicatedFrames_ += count - 1;
        if (verbose)
            Log(this, llVerbose, Format("*** %d dup!", count - 1));
    }
    return count;
}

void TCustomFFmpeg::EmitVideoPicture(TOutStream& ost, const TInStream& ist, const AVFrame* picture,
                                     double inputTime) {
    int count = VideoSyncCount(ost, inputTime);
    const int64_t room = int64_t(Options_.MaxFrames[AVMEDIA_TYPE_VIDEO]) - ost.FrameNumber;
    count = int(std::min<int64_t>(count, room));
    if (count <= 0)
        return;
    TVideoFramePtr final = NewVideoFrame();
    if (!FormatVideoPicture(ost, ist, picture, final.get()))
        return;
    AVCodecContext* enc = ost.Config->Codec;
    if (final->width != enc->width || final->height != enc->height ||
        final->format != enc->pix_fmt) {
        const char* from = AVUtilStubs.av_get_pix_fmt_name(AVPixelFormat(final->format));
        const char* to = AVUtilStubs.av_get_pix_fmt_name(enc->pix_fmt);
        throw FFmpegException(Format("Cannot convert %dx%d %s pictures to %dx%d %s", final->width,
                                     final->height, from ? from : "?", enc->width, enc->height,
                                     to ? to : "?"));
    }
    final->interlaced_frame = picture->interlaced_frame;
    final->top_field_first = picture->top_field_first;
    if ((enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) &&
        Options_.TopFieldFirst != -1)
        final->top_field_first = Options_.TopFieldFirst;
    // Encoders with a fixed quantiser read it from each picture.
    final->quality =
        Options_.SameQuality && picture->quality > 0 ? picture->quality : enc->global_quality;
    final->pict_type = Options_.MeThreshold == 0 ? AV_PICTURE_TYPE_NONE : picture->pict_type;
    final->sample_aspect_ratio = enc->sample_aspect_ratio;
    for (int i = 0; i < count; ++i) {
        // A pause holds between copies too, and a stop leaves the remaining ones unwritten.
        WaitWhilePaused();
        if (StopRequested_)
            return;
        final->pts = ost.SyncOpts;
        EncodeFrame(ost, final.get());
        PostHook(*final, *enc);
        ++ost.SyncOpts;
        ++ost.FrameNumber;
    }
}

bool TCustomFFmpeg::FormatVideoPicture(TOutStream& ost, const TInStream& ist,
                                       const AVFrame* picture, AVFrame* final) {
    // A filter graph has cropped and scaled already; only the padding is left to do.
    const bool filtered = ost.FilterGraph != nullptr;
    if (!filtered)
        FollowPictureGeometry(ost, ist, picture);
    TVideoFramePtr view = NewVideoFrame();
    const AVFrame* source = picture;
    if (ost.VideoCrop && !filtered) {
        if (!CropPicture(view.get(), picture, ost.TopBand, ost.LeftBand, ost.ResampleWidth,
                         ost.ResampleHeight))
            return PictureFailure("error cropping picture");
        source = view.get();
    }
    const bool scale = ost.VideoResample && !filtered;
    if (!scale && !ost.VideoPad) {
        if (AVUtilStubs.av_frame_ref(final, source) < 0)
            throw FFmpegException("av_mallocz fail");
        return true;
    }
    // The encoder may still hold the last picture written here; it keeps that copy.
    AVFrame* temp = ost.TempPicture;
    uint8_t* area[4];
    if (AVUtilStubs.av_frame_make_writable(temp) < 0)
        throw FFmpegException("av_mallocz fail");
    if (!PictureArea(temp, ost.PadTop, ost.PadLeft, area))
        return PictureFailure("error padding picture");
    if (scale) {
        SwScaleStubs.sws_scale(ost.ScaleContext, source->data, source->linesize, 0, source->height,
                               area, temp->linesize);
    } else {
        const AVCodecContext* enc = ost.Config->Codec;
        if (source->width != enc->width - ost.PadLeft - ost.PadRight ||
            source->height != enc->height - ost.PadTop - ost.PadBottom ||
            source->format != enc->pix_fmt)
            return PictureFailure("error padding picture");
        int lineSizes[4];
        std::copy_n(temp->linesize, 4, lineSizes);
        AVUtilStubs.av_image_copy(area, lineSizes, const_cast<const uint8_t**>(source->data),
                                  source->linesize, enc->pix_fmt, source->width, source->height);
    }
    if (AVUtilStubs.av_frame_ref(final, temp) < 0)
        throw FFmpegException("av_mallocz fail");
    return true;
}

bool TCustomFFmpeg::PictureFailure(const char* text) {
    if (Options_.ExitOnError)
        throw FFmpegException(text);
    Log(this, llError, text);
    return false;
}

} // namespace cw

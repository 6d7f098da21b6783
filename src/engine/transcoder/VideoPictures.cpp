// Plane-level picture operations of the video path: cropping by pointer arithmetic, painting
// in the pad colour, and a line-blend deinterlacer.
#include "transcoder/VideoPictures.h"

#include "loader/AVUtilStubs.h"
#include "transcoder/FFmpegException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace cw {
namespace {

// Describe returns null for any format carrying one of these flags, so every public function in
// this file returns false for such a picture.
constexpr uint64_t RefusedFlags = AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                                  AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_FLOAT;

// Rounds the shifted value up rather than down, given an arithmetic right shift: for value 5 and
// shift 1, (-5) >> 1 is -3, so the result is 3. That is the chroma width of a 5-pixel row with 2:1
// subsampling.
int CeilShift(int value, int shift) {
    return -((-value) >> shift);
}

// Null both for a format without a descriptor and for a refused one; callers treat either as
// "cannot handle".
const AVPixFmtDescriptor* Describe(int format) {
    const AVPixFmtDescriptor* desc = AVUtilStubs.av_pix_fmt_desc_get(AVPixelFormat(format));
    return desc == nullptr || (desc->flags & RefusedFlags) ? nullptr : desc;
}

// Components 1 and 2 of a YUV format are chroma and subsampled wherever they are stored.
bool IsChroma(const AVPixFmtDescriptor& desc, int component) {
    // RGB formats and formats with fewer than three components (gray, gray with alpha) have no
    // chroma, and component 3 is never chroma.
    return !(desc.flags & AV_PIX_FMT_FLAG_RGB) && desc.nb_components >= 3 &&
           (component == 1 || component == 2);
}

// How far apart pixels are in each plane, and how much a plane is subsampled.
struct TPlaneGeometry {
    int Planes = 0;
    int Step[4] = {}; // bytes from one pixel (or chroma sample) to the next
    int ShiftX[4] = {};
    int ShiftY[4] = {};
    bool SharedChroma = false; // a packed plane whose chroma serves two pixels (YUYV)
};

// Planes is the highest plane index used plus one. Each plane keeps its smallest component step:
// in YUYV, luma steps 2 and chroma steps 4, so Step[0] is 2, the distance from one pixel to the
// next. Chroma stored in plane 0 cannot shift the whole plane, so it only sets SharedChroma.
TPlaneGeometry DescribePlanes(const AVPixFmtDescriptor& desc) {
    TPlaneGeometry geometry;
    for (int c = 0; c < desc.nb_components; ++c) {
        const AVComponentDescriptor& comp = desc.comp[c];
        const int plane = comp.plane;
        geometry.Planes = std::max(geometry.Planes, plane + 1);
        if (geometry.Step[plane] == 0 || comp.step < geometry.Step[plane])
            geometry.Step[plane] = comp.step;
        if (!IsChroma(desc, c))
            continue;
        if (plane == 0) {
            geometry.SharedChroma = desc.log2_chroma_w > 0;
        } else {
            geometry.ShiftX[plane] = desc.log2_chroma_w;
            geometry.ShiftY[plane] = desc.log2_chroma_h;
        }
    }
    return geometry;
}

// The component values of colour in the format's own order, as 8-bit values; alpha is
// marked by -1 and painted opaque.
void ColourValues(const AVPixFmtDescriptor& desc, const TPadColor& colour, int values[4]) {
    // For RGB formats values[0..2] follow the descriptor's R, G, B component order. For example, Y
    // 16 with Cb and Cr at 128 gives 16, 16, 16.
    const bool alpha = desc.flags & AV_PIX_FMT_FLAG_ALPHA;
    if (desc.flags & AV_PIX_FMT_FLAG_RGB) {
        // The inverse of the conversion that made the pad colour from the user's RGB value.
        const double y = colour.Y, cb = colour.Cb - 128.0, cr = colour.Cr - 128.0;
        auto clip = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
        values[0] = clip(y + 1.402 * cr);
        values[1] = clip(y - 0.344136 * cb - 0.714136 * cr);
        values[2] = clip(y + 1.772 * cb);
    } else {
        values[0] = colour.Y;
        values[1] = colour.Cb;
        values[2] = colour.Cr;
    }
    values[3] = -1;
    if (alpha)
        values[desc.nb_components - 1] = -1;
}

// Writes value into component c of every pixel, leaving the other bits of shared bytes.
void PaintComponent(AVFrame* picture, const AVPixFmtDescriptor& desc, int c, int value8) {
    const AVComponentDescriptor& comp = desc.comp[c];
    const bool chroma = IsChroma(desc, c);
    // A chroma plane's size rounds up, so the last odd pixel column or row gets its chroma sample
    // painted.
    const int width = chroma ? CeilShift(picture->width, desc.log2_chroma_w) : picture->width;
    const int height = chroma ? CeilShift(picture->height, desc.log2_chroma_h) : picture->height;
    const uint32_t maximum = (1u << comp.depth) - 1;
    // The 8-bit value is scaled to the component's depth: 128 at depth 10 becomes 512, and 255 at
    // depth 5 (RGB565 red) becomes 31. A value of -1 becomes all ones, which is opaque alpha.
    uint32_t value = value8 < 0        ? maximum
                     : comp.depth >= 8 ? uint32_t(value8) << (comp.depth - 8)
                                       : uint32_t(value8) >> (8 - comp.depth);
    const uint32_t mask = maximum << comp.shift;
    value <<= comp.shift;
    // Components whose bits reach past the first byte are rewritten as a 16-bit word in the
    // format's byte order. This covers 9 to 16 bits, which PaintPicture enforces.
    const bool wide = comp.depth + comp.shift > 8;
    const bool bigEndian = desc.flags & AV_PIX_FMT_FLAG_BE;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture->data[comp.plane] + ptrdiff_t(y) * picture->linesize[comp.plane];
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + ptrdiff_t(x) * comp.step + comp.offset;
            if (!wide) {
                p[0] = uint8_t((p[0] & ~mask) | value);
                continue;
            }
            uint32_t word = bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
            word = (word & ~mask) | value;
            p[bigEndian ? 0 : 1] = uint8_t(word >> 8);
            p[bigEndian ? 1 : 0] = uint8_t(word);
        }
    }
}

// Bytes per sample when every component fills whole bytes or whole native words; 0 otherwise.
int SampleBytes(const AVPixFmtDescriptor& desc) {
    // Word samples are accepted only for formats without the big-endian flag, with unshifted 9 to
    // 16 bit components at even steps and offsets, so BlendRow can read them as uint16_t. Packed
    // formats with shifted fields give 0.
    bool bytes = true, words = !(desc.flags & AV_PIX_FMT_FLAG_BE);
    for (int c = 0; c < desc.nb_components; ++c) {
        const AVComponentDescriptor& comp = desc.comp[c];
        bytes = bytes && comp.depth == 8 && comp.shift == 0;
        words = words && comp.depth > 8 && comp.depth <= 16 && comp.shift == 0 &&
                comp.step % 2 == 0 && comp.offset % 2 == 0;
    }
    return bytes ? 1 : words ? 2 : 0;
}

// Adding 2 before the shift rounds to nearest: 10, 20, 31 gives (10 + 40 + 31 + 2) >> 2 = 20. The
// sums are done in int, so 16-bit samples cannot overflow. bytes / sizeof gives the number of
// samples.
template <typename TSample>
void BlendRow(uint8_t* target, const uint8_t* above, const uint8_t* row, const uint8_t* below,
              int bytes) {
    auto* out = reinterpret_cast<TSample*>(target);
    auto* a = reinterpret_cast<const TSample*>(above);
    auto* r = reinterpret_cast<const TSample*>(row);
    auto* b = reinterpret_cast<const TSample*>(below);
    for (int i = 0; i < bytes / int(sizeof(TSample)); ++i)
        out[i] = TSample((a[i] + 2 * r[i] + b[i] + 2) >> 2);
}

} // namespace

void TVideoFrameFree::operator()(AVFrame* frame) const {
    AVUtilStubs.av_frame_free(&frame);
}

// A failed allocation throws instead of handing back an empty pointer.
TVideoFramePtr NewVideoFrame() {
    TVideoFramePtr frame(AVUtilStubs.av_frame_alloc());
    if (!frame)
        throw FFmpegException("av_mallocz fail");
    return frame;
}

// Checks come first; area is touched only after the format, coordinates and SharedChroma evenness
// pass.
bool PictureArea(const AVFrame* picture, int top, int left, uint8_t* area[4]) {
    const AVPixFmtDescriptor* desc = Describe(picture->format);
    if (desc == nullptr || top < 0 || left < 0)
        return false;
    const TPlaneGeometry geometry = DescribePlanes(*desc);
    if (geometry.Planes == 0 || (geometry.SharedChroma && left % 2 != 0))
        return false;
    for (int p = 0; p < 4; ++p)
        area[p] = nullptr;
    for (int p = 0; p < geometry.Planes; ++p) {
        if (picture->data[p] == nullptr)
            return false;
        // For YUV420P with top 3 and left 5, the chroma planes start at row 1, column 2, rounded
        // down.
        area[p] = picture->data[p] + ptrdiff_t(top >> geometry.ShiftY[p]) * picture->linesize[p] +
                  ptrdiff_t(left >> geometry.ShiftX[p]) * geometry.Step[p];
    }
    return true;
}

// Bounds are checked before view is unreferenced. The view then shares the picture's buffers, and
// only its plane pointers and size change. Its line sizes stay those of the full picture, so each
// row still steps over the cut-off columns.
bool CropPicture(AVFrame* view, const AVFrame* picture, int top, int left, int width, int height) {
    uint8_t* area[4];
    if (width <= 0 || height <= 0 || left + width > picture->width ||
        top + height > picture->height || !PictureArea(picture, top, left, area))
        return false;
    // av_frame_ref needs an empty destination, so any earlier reference in view is dropped first.
    AVUtilStubs.av_frame_unref(view);
    if (AVUtilStubs.av_frame_ref(view, picture) < 0)
        return false;
    for (int p = 0; p < 4; ++p)
        if (area[p] != nullptr)
            view->data[p] = area[p];
    view->width = width;
    view->height = height;
    return true;
}

// Components wider than 16 bits are refused because PaintComponent writes one byte or one 16-bit
// word.
bool PaintPicture(AVFrame* picture, const TPadColor& colour) {
    const AVPixFmtDescriptor* desc = Describe(picture->format);
    if (desc == nullptr || desc->nb_components == 0)
        return false;
    for (int c = 0; c < desc->nb_components; ++c)
        if (desc->comp[c].depth + desc->comp[c].shift > 16 ||
            picture->data[desc->comp[c].plane] == nullptr)
            return false;
    // Bits no component uses (padding, unused bytes) are left zero, as encoders expect.
    for (AVBufferRef* buffer : picture->buf)
        if (buffer != nullptr)
            std::memset(buffer->data, 0, buffer->size);
    int values[4];
    ColourValues(*desc, colour, values);
    for (int c = 0; c < desc->nb_components; ++c)
        PaintComponent(picture, *desc, c, values[c]);
    return true;
}

// Each plane's row count comes from its vertical subsampling. Its byte count per line comes from
// av_image_get_linesize, which excludes the alignment padding of linesize.
bool BlendDeinterlace(AVFrame* target, const AVFrame* source) {
    const AVPixFmtDescriptor* desc = Describe(source->format);
    if (desc == nullptr || target->format != source->format || target->width != source->width ||
        target->height != source->height)
        return false;
    const int sampleBytes = SampleBytes(*desc);
    const TPlaneGeometry geometry = DescribePlanes(*desc);
    if (sampleBytes == 0 || geometry.Planes == 0)
        return false;
    for (int p = 0; p < geometry.Planes; ++p) {
        const int rows = CeilShift(source->height, geometry.ShiftY[p]);
        const int bytes =
            AVUtilStubs.av_image_get_linesize(AVPixelFormat(source->format), source->width, p);
        if (bytes <= 0 || source->data[p] == nullptr || target->data[p] == nullptr)
            return false;
        auto line = [&](int y) { return source->data[p] + ptrdiff_t(y) * source->linesize[p]; };
        for (int y = 0; y < rows; ++y) {
            // The edges see their only neighbour on both sides.
            const int above = y > 0 ? y - 1 : std::min(1, rows - 1);
            const int below = y + 1 < rows ? y + 1 : std::max(y - 1, 0);
            uint8_t* out = target->data[p] + ptrdiff_t(y) * target->linesize[p];
            if (sampleBytes == 1)
                BlendRow<uint8_t>(out, line(above), line(y), line(below), bytes);
            else
                BlendRow<uint16_t>(out, line(above), line(y), line(below), bytes);
        }
    }
    return true;
}

} // namespace cw

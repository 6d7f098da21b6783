// The settings a new output video stream takes from the options.
#include "transcoder/OutputVideoSettings.h"

#include "loader/AVUtilStubs.h"

#include <cstdlib>
#include <cstring>

namespace cw {
namespace {

// A decimal integer at pos, blanks and a sign allowed before it; pos moves past it.
bool ReadInt(const std::string& text, size_t& pos, int& value) {
    // strtol skips leading blanks and takes a sign itself; when it stops at its start no digits
    // were found, so value and pos are left as they were.
    const char* start = text.c_str() + pos;
    char* end = nullptr;
    long number = std::strtol(start, &end, 10);
    if (end == start)
        return false;
    value = static_cast<int>(number);
    pos += size_t(end - start);
    return true;
}

uint16_t* CopyMatrix(const std::optional<TQuantMatrix>& matrix) {
    if (!matrix)
        return nullptr;
    // A failed allocation returns nullptr, so the codec context simply gets no custom matrix.
    auto* copy = static_cast<uint16_t*>(AVUtilStubs.av_malloc(sizeof(TQuantMatrix)));
    if (copy)
        std::memcpy(copy, matrix->data(), sizeof(TQuantMatrix));
    return copy;
}

} // namespace

bool ParseRcOverrides(const std::string& text, std::vector<RcOverride>& overrides) {
    size_t pos = 0;
    for (;;) {
        RcOverride entry{};
        int quantiser = 0;
        // Each post-increment steps over one separator, whatever character it is, and fails when
        // the text ends right after a number. For "0,99,5/100,199,-50" this gives frames 0 to 99
        // at qscale 5, then frames 100 to 199 at quality factor 0.5.
        if (!ReadInt(text, pos, entry.start_frame) || pos++ >= text.size() ||
            !ReadInt(text, pos, entry.end_frame) || pos++ >= text.size())
            return false;
        size_t quantiserPos = pos;
        if (!ReadInt(text, pos, quantiser))
            return false;
        // A positive Q sets qscale with factor 1.0. Otherwise qscale is 0 and the factor is
        // -Q/100, so 0 gives factor 0.
        entry.qscale = quantiser > 0 ? quantiser : 0;
        entry.quality_factor = quantiser > 0 ? 1.0f : -quantiser / 100.0f;
        overrides.push_back(entry);
        // Text after Q is skipped up to the next '/'. With no further '/', parsing ends
        // successfully even if stray text remains.
        size_t slash = text.find('/', quantiserPos);
        if (slash == std::string::npos)
            return true;
        pos = slash + 1;
    }
}

AVRational SampleAspect(float aspect, int width, int height) {
    // The sample aspect is the display aspect × height / width. For example, 16:9 at 720×576 gives
    // 1.4222, which becomes 64/45.
    double ratio = width * height != 0 ? double(aspect) * height / width : double(aspect) * 3 / 4;
    return AVUtilStubs.av_d2q(ratio, 255);
}

void SetVideoEncoding(TOutStreamConfig& config, const AVCodec* encoder, const TOptionState& options,
                      const std::vector<RcOverride>& overrides) {
    AVCodecContext* c = config.Codec;
    AVRational fps = options.FrameRate.num != 0 ? options.FrameRate : AVRational{25, 1};
    if (encoder && encoder->supported_framerates && !options.ForceFps)
        fps = encoder->supported_framerates[AVUtilStubs.av_find_nearest_q_idx(
            fps, encoder->supported_framerates)];
    // The time base is the frame rate's reciprocal: 25/1 becomes 1/25.
    c->time_base = {fps.den, fps.num};
    c->width = options.FrameWidth + options.PadRight + options.PadLeft;
    c->height = options.FrameHeight + options.PadTop + options.PadBottom;
    c->sample_aspect_ratio = SampleAspect(options.FrameAspectRatio, c->width, c->height);
    config.Stream->sample_aspect_ratio = c->sample_aspect_ratio;
    c->pix_fmt = AVPixelFormat(options.FramePixFmt);
    // When the encoder's list lacks the requested format, its first listed format is taken.
    if (encoder && encoder->pix_fmts && !ListHolds(encoder->pix_fmts, AV_PIX_FMT_NONE, c->pix_fmt))
        c->pix_fmt = encoder->pix_fmts[0];
    if (options.IntraOnly)
        c->gop_size = 0;
    // SameQuality alone sets the flag with a zero VideoQScale, giving global_quality 0. A qscale
    // of 2 gives 2 × 118 = 236.
    if (options.VideoQScale != 0 || options.SameQuality) {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = static_cast<int>(FF_QP2LAMBDA * options.VideoQScale);
    }
    c->intra_matrix = CopyMatrix(options.IntraMatrix);
    c->inter_matrix = CopyMatrix(options.InterMatrix);
    c->thread_count = options.ThreadCount;
    if (!overrides.empty()) {
        size_t bytes = overrides.size() * sizeof(RcOverride);
        c->rc_override = static_cast<RcOverride*>(AVUtilStubs.av_malloc(bytes));
        if (c->rc_override) {
            std::memcpy(c->rc_override, overrides.data(), bytes);
            c->rc_override_count = int(overrides.size());
        }
    }
    // Only an unset occupancy is derived: a 1,000,000 buffer gives 750,000.
    if (c->rc_initial_buffer_occupancy == 0)
        c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
    // The motion-estimation threshold has no place in today's encoders; "me_threshold" only
    // steers the run.
    c->intra_dc_precision = options.IntraDcPrecision - 8;
    if (options.Psnr)
        c->flags |= AV_CODEC_FLAG_PSNR;
    // Any pass number other than 1 or 2 sets neither flag.
    if (options.PassNumber == 1)
        c->flags |= AV_CODEC_FLAG_PASS1;
    else if (options.PassNumber == 2)
        c->flags |= AV_CODEC_FLAG_PASS2;
}

} // namespace cw

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

// What a run learns about its written packets, for the progress report and the video
// statistics file.
namespace cw {

// One output stream's written packets. Kept on the stream's row of the run tables; in join
// mode every group writes into the first group's row, since the groups share the stream.
struct TWrittenStats {
    int64_t Bytes = 0;          // payload bytes handed to the muxer, copied or encoded
    int64_t Packets = 0;        // packets handed to the muxer, copied or encoded
    int32_t EncodedPackets = 0; // packets that came from the stream's own encoder
    // From the encoder's quality side data of its latest packet; -1 until one arrived.
    int32_t Lambda = -1;
    AVPictureType PictureType = AV_PICTURE_TYPE_NONE;
    // Squared error sums of the latest packet per plane (Y, U, V), filled only when the
    // encoder computes them (AV_CODEC_FLAG_PSNR).
    std::array<uint64_t, 3> PlaneError{};
};

struct TOutStream;

// The bytes written so far by the rows' streams of one media type.
int64_t WrittenBytes(const std::vector<TOutStream>& rows, AVMediaType type);

// Peak signal-to-noise ratio in dB of a normalised squared error: -10 * log10(x).
double Psnr(double x);

// The process-wide quantiser histogram: one counter per quantiser 0 .. 51, shared by every
// transcoder, counted once per report and never reset. Values outside 0 .. 51 are ignored.
void CountQuantiser(int32_t quantiser);
// One hexadecimal digit per quantiser 0 .. 31: log2 (count + 1), rounded.
std::string QuantiserHistogramText();

} // namespace cw

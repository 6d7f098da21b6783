#pragma once

#include "player/AudioBuffer.h"

#include <cmath>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

// Audio decoding for the output callback.
namespace cw {

struct TPlayContext;

// Takes packets from the audio queue without waiting, decodes them and converts every frame
// to interleaved signed 16-bit samples in the output's rate and channels (mixing more than two
// channels down, converting any sample format). Runs on the audio thread only; made and
// freed by the read thread while the device is closed.
class TAudioDecoder : public TAudioSource {
public:
    // The context's audio decoder is open; the output plays outRate Hz, outChannels (1 or 2).
    TAudioDecoder(TPlayContext& context, int outRate, int outChannels);
    ~TAudioDecoder() override;
    TAudioDecoder(const TAudioDecoder&) = delete;
    TAudioDecoder& operator=(const TAudioDecoder&) = delete;

    bool Ready() const { return Packet_ != nullptr && Frame_ != nullptr; }

    // Nothing while paused or starved; a chunk per decoded frame otherwise. Chunks also go to
    // the waveform when the display shows it.
    TChunkResult NextChunk(TAudioChunk& chunk) override;

private:
    // Feeds the decoder one packet from the queue; false when there is none now.
    bool FeedPacket(TChunkResult& none);
    // Converts the frame into Output_; false when it cannot be converted (dropped).
    bool Convert(const AVFrame& frame, int& bytes);
    bool PrepareConverter(const AVFrame& frame);
    // Cuts what lies before PlayFrom_ off the chunk; false when nothing of it is left.
    bool SkipToLanding(TAudioChunk& chunk);

    TPlayContext& Context_;
    AVCodecContext* Codec_;
    const int OutRate_, OutChannels_;
    AVPacket* Packet_ = nullptr;
    AVFrame* Frame_ = nullptr;
    SwrContext* Converter_ = nullptr;
    // What the converter was made for.
    int InFormat_ = -1, InRate_ = 0;
    AVChannelLayout InLayout_{};
    std::vector<uint8_t> Output_; // the last chunk
    // After an exact seek: sound before this time (seconds) is left out. -inf once reached.
    double PlayFrom_ = -INFINITY;
};

} // namespace cw

#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// The waveform shown for files without video: the last samples played, and which of them a
// picture of the given width shows.
namespace cw {

// A ring of the most recent 16-bit samples (interleaved as played).
//
// Threads: Store runs on the audio thread, Snapshot on the event-loop thread; both hold
// Lock_ only for the copy.
class TWaveform {
public:
    static constexpr int RingSize = 0x20000; // samples

    TWaveform() : Samples_(RingSize, 0) {}

    // Appends interleaved samples, overwriting the oldest.
    void Store(const int16_t* samples, int count);

    // A copy of the ring and the index the next sample will be written to.
    void Snapshot(std::vector<int16_t>& samples, int& writeIndex) const;

private:
    mutable std::mutex Lock_;
    std::vector<int16_t> Samples_; // guarded by Lock_
    int WriteIndex_ = 0;           // guarded by Lock_
};

// Where the drawing of channels x width samples starts in the ring: at the sound being heard
// (writeIndex, less what the device still has to play, estimated from the samples not yet
// handed over and the time since the last callback), moved back to a rising zero crossing
// among the 1000 positions before it, so that a steady tone stands still on the screen.
int WaveformStart(const std::vector<int16_t>& ring, int writeIndex, int channels, int width,
                  int unplayedSamples, int64_t sinceCallbackMicroseconds, int sampleRate);

// One vertical bar of the drawing: column x, from row y for height rows.
struct TWaveformBar {
    int X, Y, H;
};

// The bars of one channel's band (band k of channels, each height / channels rows high,
// amplitude 9/20 of the band): one per column, read from the ring from start + channel on.
void WaveformBars(const std::vector<int16_t>& ring, int start, int channel, int channels, int width,
                  int height, int left, int top, std::vector<TWaveformBar>& bars);

} // namespace cw

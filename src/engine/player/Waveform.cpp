/*
 * Keeps the latest interleaved samples in a fixed ring under a lock, so the audio thread's Store
 * and the event-loop thread's Snapshot never see a half-written copy. Drawing works on the
 * snapshot: WaveformStart picks where to begin, and WaveformBars turns one channel's samples from
 * there into one bar per column.
 */
#include "player/Waveform.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace cw {
namespace {

// How far back the drawing may move to find its trigger point (samples).
constexpr int TriggerSearch = 1000;

// Index modulo the ring, made non-negative: Wrap(-3) gives RingSize - 3 = 131069.
int Wrap(int64_t index) {
    const int64_t wrapped = index % TWaveform::RingSize;
    return int(wrapped < 0 ? wrapped + TWaveform::RingSize : wrapped);
}

} // namespace

void TWaveform::Store(const int16_t* samples, int count) {
    std::lock_guard lock(Lock_);
    while (count > 0) {
        // In pieces that stop at the end of the ring.
        const int piece = std::min(count, RingSize - WriteIndex_);
        std::memcpy(Samples_.data() + WriteIndex_, samples, size_t(piece) * sizeof(int16_t));
        samples += piece;
        count -= piece;
        // Back to 0 when a piece ends exactly at the ring's end.
        WriteIndex_ = (WriteIndex_ + piece) % RingSize;
    }
}

void TWaveform::Snapshot(std::vector<int16_t>& samples, int& writeIndex) const {
    std::lock_guard lock(Lock_);
    samples = Samples_;
    writeIndex = WriteIndex_;
}

int WaveformStart(const std::vector<int16_t>& ring, int writeIndex, int channels, int width,
                  int unplayedSamples, int64_t sinceCallbackMicroseconds, int sampleRate) {
    if (channels <= 0)
        return writeIndex;
    int64_t delay = unplayedSamples;
    // The callback runs every few tens of milliseconds; a longer gap means it has stalled and
    // says nothing about what is being heard.
    delay += std::clamp<int64_t>(sinceCallbackMicroseconds, 0, SHRT_MAX) * sampleRate / 1000000;
    // Centres the heard sample in the picture, and keeps the start at least width frames back, so
    // the drawn span ends before writeIndex. Example: 2048 unplayed, plus 10000 µs at 48000 Hz
    // (480), less width 400 / 2, gives 2328.
    delay -= width / 2;
    if (delay < width)
        delay = width;
    int start = Wrap(writeIndex - delay * channels);

    auto sample = [&](int index, int offset) { return int(ring[Wrap(int64_t(index) + offset)]); };
    int best = INT_MIN;
    const int from = start;
    // Steps back one frame at a time over TriggerSearch samples. Among positions whose samples
    // change sign between frames 4 and 5 after them, it keeps the one with the largest score; with
    // none, start stays.
    for (int i = 0; i < TriggerSearch; i += channels) {
        const int index = Wrap(from - i);
        const int score = sample(index, 0) - sample(index, 9 * channels);
        const int before = sample(index, 4 * channels), after = sample(index, 5 * channels);
        const bool crossing = (before < 0 && after > 0) || (before > 0 && after < 0);
        if (best < score && crossing) {
            best = score;
            start = index;
        }
    }
    return start;
}

void WaveformBars(const std::vector<int16_t>& ring, int start, int channel, int channels, int width,
                  int height, int left, int top, std::vector<TWaveformBar>& bars) {
    bars.clear();
    if (channels <= 0)
        return;
    const int band = height / channels;
    const int amplitude = band * 9 / 20;
    const int centre = top + channel * band + band / 2;
    int index = Wrap(int64_t(start) + channel);
    for (int x = 0; x < width; ++x) {
        // Scales to the amplitude: with a 200-row band the amplitude is 90, so a sample of 16384
        // gives 45 rows. A value of 0 adds no bar.
        const int value = (int(ring[index]) * amplitude) >> 15;
        if (value < 0)
            bars.push_back({left + x, centre + value, -value});
        else if (value > 0)
            bars.push_back({left + x, centre, value});
        index = Wrap(int64_t(index) + channels);
    }
}

} // namespace cw

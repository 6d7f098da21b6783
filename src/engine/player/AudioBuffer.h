#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// The audio output's buffer and clock: what the SDL audio callback does, apart from SDL.
namespace cw {

// One piece of decoded sound: interleaved signed 16-bit samples in the output's channel
// layout and rate.
struct TAudioChunk {
    const uint8_t* Data = nullptr;
    int Size = 0;         // bytes
    bool HasTime = false; // whether Time holds the time of the chunk's first sample
    double Time = 0;      // seconds of the stream
};

// What the next chunk request gave.
enum class TChunkResult {
    Chunk,   // a chunk, valid until the next request
    None,    // nothing now (paused, or nothing decoded yet): play silence
    Aborted, // the stream is closing: leave the rest of the output silent
};

// Where the chunks come from (the audio decoder; a script in tests). Called on the audio
// thread only.
class TAudioSource {
public:
    virtual ~TAudioSource() = default;
    virtual TChunkResult NextChunk(TAudioChunk& chunk) = 0;
};

// Hands decoded chunks to the output, a callback's worth of bytes at a time, and keeps the
// audio clock: the time of the sample the device is about to take.
//
// Threads: Fill runs on the audio thread only; ClockReading may be called from any thread.
// The clock fields are guarded by ClockLock_, which Fill holds only while it moves them,
// never while it asks the source for a chunk.
class TAudioBuffer {
public:
    // Output bytes per second (rate * 2 * channels); 0 until set. Call before the first Fill.
    void SetBytesPerSecond(int bytesPerSecond);

    // Fills output with length bytes: the chunks' samples at volume (0..128 scales them, larger
    // values are handed to SDL_MixAudioFormat as they are and amplify; SDL does not guard
    // loud samples against overflow then), or silence when muted; silence
    // in 1024-byte pieces while the source has nothing. Output starts as silence, so an
    // aborted source leaves the rest of it silent.
    void Fill(uint8_t* output, int length, TAudioSource& source, int volume, bool mute);

    // The audio clock: the end of the chunk being played minus what of it the device has not
    // taken yet. Silence played while starved or paused does not move it.
    double ClockReading() const;
    // The bytes of the current chunk not yet handed to the device (for the waveform, which
    // shows what is being heard).
    int UnplayedBytes() const;

private:
    int BytesPerSecond_ = 0; // set before playback starts; constant afterwards

    // Owned by the audio thread.
    const uint8_t* Data_ = nullptr; // the chunk being handed out
    std::vector<uint8_t> Silence_;

    mutable std::mutex ClockLock_;
    int Size_ = 0;        // guarded by ClockLock_: bytes of the chunk being handed out
    int ReadIndex_ = 0;   // guarded by ClockLock_: bytes of it handed out so far
    bool Silent_ = false; // guarded by ClockLock_: the chunk is silence of ours
    double Clock_ = 0;    // guarded by ClockLock_: time at the end of the last chunk
};

} // namespace cw

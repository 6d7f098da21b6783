/*
 * Moves decoded chunks from a TAudioSource into SDL's output and keeps the audio clock. Fill, on
 * the audio thread, pulls a chunk when the current one is used up, or silence when the source has
 * none, and mixes bytes in at the volume; ClockReading and UnplayedBytes read the shared fields
 * under ClockLock_ from other threads.
 */
#include "player/AudioBuffer.h"

#include "loader/SDLStubs.h"

#include <algorithm>
#include <cstring>

namespace cw {
namespace {

// Silence played while the source has nothing: short, so that sound resumes quickly.
constexpr int SilenceBytes = 1024;

} // namespace

void TAudioBuffer::SetBytesPerSecond(int bytesPerSecond) {
    BytesPerSecond_ = bytesPerSecond;
}

void TAudioBuffer::Fill(uint8_t* output, int length, TAudioSource& source, int volume, bool mute) {
    // SDL2 hands the callback whatever the buffer held before.
    std::memset(output, 0, size_t(std::max(length, 0)));
    while (length > 0) {
        int size, readIndex;
        {
            // Copies are taken under the lock so that the source is asked without holding it.
            std::lock_guard lock(ClockLock_);
            size = Size_;
            readIndex = ReadIndex_;
        }
        if (readIndex >= size) {
            TAudioChunk chunk;
            const TChunkResult result = source.NextChunk(chunk);
            if (result == TChunkResult::Aborted)
                return;
            std::lock_guard lock(ClockLock_);
            if (result == TChunkResult::Chunk && chunk.Size > 0) {
                Data_ = chunk.Data;
                Size_ = chunk.Size;
                Silent_ = false;
                if (chunk.HasTime)
                    Clock_ = chunk.Time;
                // Clock_ moves to the chunk's end: 4096 bytes at 176400 bytes per second add about
                // 0.023 s.
                if (BytesPerSecond_ > 0)
                    Clock_ += double(chunk.Size) / BytesPerSecond_;
            } else {
                if (Silence_.empty())
                    Silence_.assign(SilenceBytes, 0);
                Data_ = Silence_.data();
                Size_ = SilenceBytes;
                Silent_ = true;
            }
            ReadIndex_ = 0;
            size = Size_;
            readIndex = 0;
        }
        // The lesser of what is left of the chunk and what the output still needs; the rest of a
        // longer chunk carries over to the next Fill.
        const int count = std::min(size - readIndex, length);
        // Muted: the output stays the silence it was set to, but the clock runs on.
        if (!mute)
            SDLStubs.SDL_MixAudioFormat(output, Data_ + readIndex, AUDIO_S16SYS, Uint32(count),
                                        volume);
        output += count;
        length -= count;
        std::lock_guard lock(ClockLock_);
        ReadIndex_ += count;
    }
}

double TAudioBuffer::ClockReading() const {
    std::lock_guard lock(ClockLock_);
    if (Silent_ || BytesPerSecond_ <= 0)
        return Clock_;
    // Clock_ 10.0 with 1000 bytes left at 4000 bytes per second reads 9.75.
    return Clock_ - double(Size_ - ReadIndex_) / BytesPerSecond_;
}

int TAudioBuffer::UnplayedBytes() const {
    std::lock_guard lock(ClockLock_);
    return Silent_ ? 0 : Size_ - ReadIndex_;
}

} // namespace cw

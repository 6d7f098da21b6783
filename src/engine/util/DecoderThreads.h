#pragma once

namespace cw {

// How many threads the decoders of a conversion use.
//
// Codecs run at one thread each, and the "threads" option stays unimplemented, because an
// encoder's output depends on its thread count. A decoder's does not: its pictures and samples
// are the same at any count. So decoders alone share the machine: one conversion running on
// its own gets every core, N conversions at once about cores / N each, never fewer than one.
// A share is taken when a conversion starts and given back when it ends; decoders opened
// meanwhile use the count the share had when the conversion started.
class TDecoderThreadShare {
public:
    TDecoderThreadShare();
    ~TDecoderThreadShare();
    TDecoderThreadShare(const TDecoderThreadShare&) = delete;
    TDecoderThreadShare& operator=(const TDecoderThreadShare&) = delete;

    // The cores (or the ceiling) divided among the running conversions, at least one, and
    // one thread more where that leaves a conversion more than one core.
    int Threads() const { return Threads_; }

private:
    int Threads_;
};

// Caps the threads any conversion's decoders get, 0 lifting the cap (the number of cores).
void SetDecoderThreadCeiling(int threads);

// How many threads the player's video decoder uses for pictures of this size: two above 720
// lines, one otherwise. Lines are counted on the shorter side, so a portrait video counts like
// its landscape twin. A preview plays one file in real time and takes no share of the
// conversions' budget: two threads keep a 1080p file smooth on a small machine, and smaller
// pictures decode in time on one.
int PreviewVideoDecoderThreads(int width, int height);

} // namespace cw

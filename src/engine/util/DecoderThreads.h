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

    // The cores (or the ceiling) divided among the running conversions, at least one.
    int Threads() const { return Threads_; }

private:
    int Threads_;
};

// Caps the threads any conversion's decoders get, 0 lifting the cap (the number of cores).
void SetDecoderThreadCeiling(int threads);

} // namespace cw

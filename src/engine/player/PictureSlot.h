#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

extern "C" {
#include <libavutil/rational.h>
}

// The one decoded picture waiting to be shown, between the video decoding thread and the
// event-loop thread.
namespace cw {

// A picture in 4:2:0 planar YUV (Y, U, V planes), the layout the display's texture takes.
struct TYuvPicture {
    uint8_t* Planes[4] = {};
    int Pitches[4] = {};
    int Width = 0, Height = 0;
    AVRational Sar{0, 1}; // sample aspect ratio the decoder gave the picture
};

// One entry, filled by the decoder and emptied by the event loop once shown. Bounded at one
// picture: the decoder waits while it is full, so decoding never runs more than a picture
// ahead of the display.
//
// Ownership of the picture passes with the fill state: while empty only the decoder touches
// the planes (Prepare, writing), while full only the event loop reads them. Lock_ guards the
// fill state and the abort flag; the hand-over through it orders the writes before the reads.
class TPictureSlot {
public:
    TPictureSlot() = default;
    ~TPictureSlot();
    TPictureSlot(const TPictureSlot&) = delete;
    TPictureSlot& operator=(const TPictureSlot&) = delete;

    // Decoder: waits until the slot is empty; false when aborted.
    bool WaitEmpty();
    // Decoder, slot empty: the picture to write into, (re)allocated for the size when it
    // differs. Null when memory runs out.
    TYuvPicture* Prepare(int width, int height);
    // Decoder: the picture written is due at time (seconds) and was decoded after the seek
    // numbered seek (0 before the first); the slot becomes full.
    void Publish(double time, uint64_t seek);

    // Event loop: whether a picture waits, its time and its seek.
    bool Full(double& time, uint64_t& seek) const;
    // Event loop, slot full: the waiting picture.
    const TYuvPicture& Picture() const { return Picture_; }
    // Event loop: the picture has been shown; the decoder may fill the slot again.
    void Release();

    // Wakes a waiting decoder for good (the stream is closing).
    void Abort();

private:
    void FreePlanes();

    TYuvPicture Picture_; // owned as described above
    double Time_ = 0;     // written with Picture_, as is Seek_
    uint64_t Seek_ = 0;

    mutable std::mutex Lock_;
    std::condition_variable Emptied_; // the slot was emptied or aborted
    bool Full_ = false;               // guarded by Lock_
    bool Aborted_ = false;            // guarded by Lock_
};

} // namespace cw

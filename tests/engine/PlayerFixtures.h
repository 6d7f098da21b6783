#pragma once

// Media, set-up and an event recorder shared by the player's tests.
#include "player/Player.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cw::test {

// Loads the player's libraries from the build's Dll folder (quietly) and makes SDL run
// without a display or a sound card unless the environment says otherwise.
bool LoadPlayerLibraries();

// A media file made with the ffmpeg tool once per test program, by recipe name:
//   "av"       2 s, 320x240 H.264 at 25 frame/s with a 440 Hz stereo AAC tone (MP4)
//   "long"     like "av" but 20 s
//   "hd"       like "av" but 1 s of 1920x1080 (decoded on two threads)
//   "tone"     10 s, 44.1 kHz 16-bit stereo 440 Hz tone (WAV)
//   "six"      10 s, 6-channel AAC with the tone in front-left only
//   "mp3"      10 s, the 440 Hz stereo tone as MP3
//   "ninety"   90 s exactly, 8 kHz mono 440 Hz tone (WAV)
//   "streams"  MKV: a subtitle stream, a 320x240 video, a tone and a silent audio stream
//   "keys"     20 s, 160x120 H.264 with key frames 10 s apart and a tone; each picture's
//              red is 12 × its second, its green 10 × its frame within the second
//   "still"    a 64x48 PNG picture
//   "cut"      "av" cut to its first third (the index at its end is missing)
//   "text"     a text file named like an MP4 file
//   "subtitle" a subtitle file without any audio or video
std::string PlayerFixture(const std::string& recipe);

// Sends the player's sound to the file (SDL's disk driver, paced in real time) from the next
// Open on. Call while nothing plays.
void UseDiskAudio(const std::string& file);
// The 16-bit samples in a disk audio file (all of them, or from byte offset on).
std::vector<int16_t> ReadSamples(const std::string& file, size_t offset = 0);
// The size of a file (0 when missing).
size_t FileSize(const std::string& file);

// The number of threads of this process.
int ThreadCount();

// Records what a player reports. Positions arrive on the main thread, states on the
// player's notification thread, presentations on its event-loop thread.
class TPlayerWatch {
public:
    explicit TPlayerWatch(TCustomPlayer& player, int screenWidth = 0, int screenHeight = 0);

    std::vector<TPlayState> States() const;
    int StateCount(TPlayState state) const;
    std::vector<int64_t> Positions() const;
    int64_t LastPosition() const; // -1 before the first
    int Presents() const { return Presents_.load(); }
    int64_t Duration() const { return Duration_; }
    int FrameWidth() const { return FrameWidth_; }
    int FrameHeight() const { return FrameHeight_; }

    // Waits (serving the main thread's hand-overs) until ready() holds, at most a generous
    // hang limit; returns ready().
    static bool WaitFor(const std::function<bool()>& ready, int seconds = 60);

    // Called inside OnPosition, after the position was recorded.
    std::function<void(int64_t)> AfterPosition;

private:
    mutable std::mutex Lock_;
    std::vector<TPlayState> States_; // guarded by Lock_
    std::vector<int64_t> Positions_; // guarded by Lock_
    std::atomic<int> Presents_{0};
    int64_t Duration_ = -2; // written inside Open
    int FrameWidth_ = 0, FrameHeight_ = 0;
    const int ScreenWidth_, ScreenHeight_;
};

} // namespace cw::test

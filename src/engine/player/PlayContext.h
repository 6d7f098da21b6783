#pragma once

#include "ffutils/Bitmap24.h"
#include "player/AudioBuffer.h"
#include "player/Clocks.h"
#include "player/PacketQueue.h"
#include "player/PictureSlot.h"
#include "player/PlaybackEvents.h"
#include "player/SdlSubsystems.h"
#include "player/Waveform.h"
#include "util/EngineThread.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// The state of one opened file while the player plays it, shared by the player's threads.
namespace cw {

class TCustomPlayer;
class TAudioDecoder;

// A stop request that sleeping threads notice at once.
class TAbortSignal {
public:
    void Request();
    bool Requested() const { return Requested_.load(); }
    // Sleeps for the time or until the request; true when requested.
    bool SleepFor(std::chrono::milliseconds time);

private:
    std::atomic<bool> Requested_{false};
    std::mutex Lock_; // pairs with Requested_ for the sleepers' condition
    std::condition_variable Changed_;
};

// A pending seek, placed by the player and carried out by the read thread. A request placed
// while another is pending is ignored.
class TSeekRequest {
public:
    // False (and nothing changes) while a request is pending.
    bool Place(int64_t target, int64_t relative, int flags);
    // The pending request, if any; it stays pending until Done.
    bool Peek(int64_t& target, int64_t& relative, int& flags) const;
    void Done();
    bool Pending() const;

private:
    mutable std::mutex Lock_;
    bool Pending_ = false; // guarded by Lock_, as are the three below
    int64_t Target_ = 0;   // microseconds
    int64_t Relative_ = 0; // microseconds
    int Flags_ = 0;        // AVSEEK_FLAG_* bits
};

// A copy of the display asked for by another thread, served by the event-loop thread.
struct TCaptureRequest {
    std::mutex Lock;
    bool Done = false; // guarded by Lock
    bool Ok = false;   // guarded by Lock
    TBitmap24 Bitmap;  // written by the event loop before Done
};

// How long a picture of the video stream lasts by its frame rate (seconds); 0 when the stream
// gives no rate.
double NominalFrameSeconds(const AVStream& stream);

// One side (audio or video) of the playback, opened by the read thread.
struct TStreamSide {
    int Index = -1;                  // -1 while not open
    AVStream* Stream = nullptr;      // part of the format context
    AVCodecContext* Codec = nullptr; // the open decoder
};

// The settings a playback starts with, copied from the player when the file opens.
struct TPlaySettings {
    bool DisableAudio = false;
    bool DisableVideo = false;
    bool DisableDisplay = false;
    int FrameWidth = 0, FrameHeight = 0; // for raw formats; 0 when not given
};

// Created zero-state by Open, on the main thread; destroyed there once every thread of the
// playback has ended (the input is closed then). Fields say who writes them.
struct TPlayContext {
    TPlayContext(TCustomPlayer& owner, std::string fileName, const TPlaySettings& settings,
                 uint32_t serial);
    ~TPlayContext();
    TPlayContext(const TPlayContext&) = delete;
    TPlayContext& operator=(const TPlayContext&) = delete;

    TCustomPlayer& Owner; // outlives the context
    const std::string FileName;
    const TPlaySettings Settings;
    const uint32_t Serial; // tells this playback's refresh timers from earlier ones'

    TPlaybackEvents Events; // to the event loop; refresh timers post here

    // Written by the read thread while opening, before OpenStatus leaves 0; read-only after
    // (the other threads read the streams' parameters and the decoders' picture and sample
    // formats, which stay as they are until the read thread closes the decoders at the end).
    AVFormatContext* Format = nullptr;         // closed by the destructor
    TStreamSide Audio, Video;                  // the read thread alone uses these after opening
    bool AudioOpen = false, VideoOpen = false; // whether each side plays
    int SubtitleIndex = -1;
    bool StillImage = false;
    bool ShowWaveform = false;            // no video: the display draws the audio
    int64_t StartTime = 0;                // microseconds; 0 when the file does not say
    int64_t Duration = -1;                // microseconds; -1 when the file does not say
    int AudioChannels = 0, AudioRate = 0; // of the output device
    int VideoWidth = 0, VideoHeight = 0;  // as shown: the decoder's, turned upright
    int Rotation = 0; // degrees clockwise that turn the stored pictures upright (0, 90, 180, 270)
    AVRational StreamSar{0, 1}; // the video stream's sample aspect ratio
    std::string OpenError;      // why opening failed

    // 0 opening, 1 open and reading, -1 failed (the read thread then ends by itself).
    std::atomic<int> OpenStatus{0};

    // Requests from other threads, polled by the read and decoding threads.
    std::atomic<bool> Paused{false}; // written by the player (main thread)
    TSeekRequest Seek;
    TAbortSignal Abort;                     // every thread of the playback winds down
    std::atomic<bool> QuitRequested{false}; // the event loop is to close the playback

    // Written by the read thread.
    std::atomic<bool> Reading{false}; // inside av_read_frame
    // Where the last exact seek is to land (microseconds on the file's clock; AV_NOPTS_VALUE
    // for a seek that lands where the file lets it). Written before the seek's flush markers
    // go into the queues; each decoder reads it when it takes its marker and leaves out what
    // ends before it.
    std::atomic<int64_t> LandAt{AV_NOPTS_VALUE};
    // The seeks whose flush markers went into the queues (counted before the markers go in):
    // a picture decoded before the last of them is from the old place and is not shown.
    std::atomic<uint64_t> SeeksMade{0};
    // A seek while paused wants its landing picture shown: the number of that seek (the read
    // thread counts the seeks whose flush markers it queued, from 1), 0 when none. The video
    // decoder decodes (though paused) until it has put the first picture after that seek's
    // marker into the slot, then clears it, unless a later seek wants its own picture by then.
    std::atomic<uint64_t> PictureWanted{0};
    bool IsPictureWanted() const { return PictureWanted.load() != 0; }
    // LandAt in seconds; -inf when the last seek was not exact.
    double LandingSeconds() const {
        const int64_t target = LandAt.load();
        return target == AV_NOPTS_VALUE ? -INFINITY : double(target) / 1e6;
    }
    std::atomic<bool> ReaderAtEnd{false}; // end of input or a read error since the last seek

    // The event loop starts while the file opens: 0 starting, 1 ready to draw, -1 failed
    // with LoopError (written before the status). WindowWidth and WindowHeight, the size of
    // a caller's window, are written before the status too.
    std::atomic<int> LoopStatus{0};
    std::string LoopError;
    int WindowWidth = 0, WindowHeight = 0;
    // Set by Open once the file has opened and OnFileOpen has run: the event loop may show
    // the surface and begin.
    std::atomic<bool> FileReady{false};
    // Set by the event loop once it has closed the playback; nothing of it runs any more.
    std::atomic<bool> Closed{false};
    // The first refresh, scheduled by Open; the event loop removes it when it closes.
    std::atomic<int> FirstRefreshTimer{0};

    TPacketQueue AudioQueue, VideoQueue, SubtitleQueue;
    TPictureSlot Slot;

    // Audio: the decoder is made and freed by the read thread and used by the audio callback
    // while the device is open (which it is only in between). AudioFeed hands it to the
    // callback: stored once everything the callback reads is ready, taken back before it goes.
    std::unique_ptr<TAudioDecoder> AudioDecoder;
    std::atomic<TAudioDecoder*> AudioFeed{nullptr};
    uint32_t AudioDevice = 0; // SDL device id; opened and closed by the read thread
    TAudioBuffer AudioBuffer;
    TWaveform Waveform;
    std::atomic<int64_t> LastCallbackTime{0}; // microseconds; written by the audio callback

    std::mutex TimingLock;    // the event loop and Resume
    TVideoTiming VideoTiming; // guarded by TimingLock

    std::mutex CaptureLock;
    std::deque<std::shared_ptr<TCaptureRequest>> Captures; // guarded by CaptureLock

    std::unique_ptr<TEngineThread> ReadThread;   // started by Open; joined by the event loop
                                                 // or, when opening fails, by Open
    std::unique_ptr<TEngineThread> DecodeThread; // started and joined by the read thread

    // Timer, events and audio, held for the whole playback (taken by Open on the main thread).
    TSdlSubsystems Sdl;
    std::string AudioInitError; // SDL's text when the audio subsystem would not start

    // The master clock: the audio clock with an audio stream, else the video clock.
    double MasterClock(int64_t now);
    double VideoClock(int64_t now);
    bool HasAudio() const { return AudioOpen; }
    bool HasVideo() const { return VideoOpen; }
};

} // namespace cw

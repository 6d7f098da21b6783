#pragma once

#include "ffutils/Bitmap24.h"
#include "player/LatestPosition.h"
#include "player/PlayerTypes.h"
#include "player/SdlSubsystems.h"
#include "probe/AVProbe.h"
#include "util/EngineThread.h"
#include "util/NotificationThread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The player component: plays one media file into a window, on threads of its own.
//
// Inside, a playback (TPlayContext) runs these threads:
//   read thread        opens the file, chooses the streams, reads packets into the queues
//                      (ReadThread.cpp; queues in PacketQueue.h)
//   video decoding     decodes pictures into the one-picture slot, raises OnHook
//                      (VideoDecoder.cpp, PictureSlot.h)
//   SDL audio thread   the device callback decodes and mixes the sound (AudioOutput.cpp,
//                      AudioDecoder.cpp, AudioBuffer.h)
//   SDL timer thread   turns due refresh timers into refresh events (PlaybackEvents.h)
//   event loop         all drawing (VideoDisplay.cpp), the refresh schedule (Clocks.h),
//                      position reports and end detection (EventLoop.cpp)
// and the component has one notification thread for the state events raised by the others.
namespace cw {

struct TPlayContext;

// Threads: the operations are called from the owner's (main) thread, except Stop(false),
// which any thread may call (an OnState handler, for instance). Inside an OnPosition handler
// Open may not be called and Stop with wait acts as Stop without. Set the events while
// nothing plays. Events arrive on these threads:
//   OnFileOpen                  the caller's, inside Open
//   OnPosition                  the main thread, posted (PostToMainThread): the event loop
//                               never waits for it; the newest position replaces one not yet
//                               taken, and none of a playback that has ended is raised
//   OnWait                      the caller's, inside Open and Stop(true), while they wait
//   OnState psPlay/psEnd/psStop the component's notification thread, in order
//   OnState psPause/psResume    the caller's, inside Pause, Resume, TogglePause (after every
//                               state event raised before)
//   OnHook, OnPresent           the video decoding thread, the event-loop thread: handlers
//                               must return promptly
//   OnKey                       the notification thread
// Only one player in the process plays at a time: SDL's events and window are process-wide.
// Open stops a playback of another player first.
class TCustomPlayer {
public:
    TCustomPlayer();
    // Clears OnPosition, OnState and OnHook, then stops with waiting.
    virtual ~TCustomPlayer();
    TCustomPlayer(const TCustomPlayer&) = delete;
    TCustomPlayer& operator=(const TCustomPlayer&) = delete;

    // Whether the player's libraries (PlayerLibs) are loaded.
    static bool AVLibsLoaded();
    // Points the loader at folder and loads the player's libraries; false with the loader's
    // text in LastErrMsg.
    bool LoadAVLibs(const std::string& folder);

    // Opens the file (UTF-8) and starts playing it into window (an X11 window id; 0: a
    // window of the player's own). Any playback is stopped first. False with LastErrMsg
    // ("libav or libsdl not loaded.", "Could not initialize SDL: ...", or why the file cannot
    // be played); no thread of the attempt is left running.
    bool Open(const std::string& fileName, uintptr_t window = 0);
    // Ends the playback. Without wait it returns at once and the event loop ends by itself
    // (psStop follows); with wait (main thread only) it returns once every thread of the
    // playback has ended and psStop has been raised.
    void Stop(bool wait);
    void Pause();
    void Resume();
    void TogglePause();
    // Asks for the position APTS (microseconds from the start; past the end means the end).
    // Ignored while an earlier request has not been carried out: true when it was placed.
    bool Seek(int64_t APTS);
    // How long one picture of the open file lasts, from its frame rate (microseconds); 0
    // without a file or without video.
    int64_t FrameDuration() const;
    // Draws the display again at once: its window was uncovered or resized by its owner.
    void Redraw();

    // Whether a playback runs (opened, not yet stopped) and whether it is paused.
    bool Playing() const;
    bool Paused() const;
    // A copy of what the window shows now. Waits for the event-loop thread (so never from an
    // OnPresent handler). False when nothing plays or nothing is displayed.
    bool CaptureDisplay(TBitmap24& bitmap);

    const std::string& LastErrMsg() const { return LastErrMsg_; }
    // The opened file's description while it plays (main thread).
    TAVProbe& Probe() { return Probe_; }

    // --- Properties
    const std::string& About() const { return About_; }
    void SetAbout(const std::string& about) { About_ = about; }
    static std::string Version() { return "1.3"; }
    // 0: the video's own aspect; > 0: this aspect; < 0: fill the window. A change while
    // playing redraws at once.
    float AspectRatio() const { return AspectRatio_.load(); }
    void SetAspectRatio(float aspectRatio);
    TAudioVolume AudioVolume() const { return AudioVolume_.load(); }
    void SetAudioVolume(TAudioVolume volume) { AudioVolume_ = volume < 0 ? 0 : volume; }
    bool Mute() const { return Mute_.load(); }
    void SetMute(bool mute) { Mute_ = mute; }
    // Read when a file opens.
    bool DisableAudio() const { return DisableAudio_; }
    void SetDisableAudio(bool disable) { DisableAudio_ = disable; }
    bool DisableVideo() const { return DisableVideo_; }
    void SetDisableVideo(bool disable) { DisableVideo_ = disable; }
    // No display at all; opening a file then sets DisableVideo.
    bool DisableDisplay() const { return DisableDisplay_; }
    void SetDisableDisplay(bool disable) { DisableDisplay_ = disable; }
    // The picture size of raw formats, handed to the format library when opening.
    int FrameWidth() const { return FrameWidth_; }
    void SetFrameWidth(int width) { FrameWidth_ = width; }
    int FrameHeight() const { return FrameHeight_; }
    void SetFrameHeight(int height) { FrameHeight_ = height; }
    // The size of the drawing surface: set by OnFileOpen, by the window's size, by resizing.
    int ScreenWidth() const { return ScreenWidth_.load(); }
    void SetScreenWidth(int width) { ScreenWidth_ = width; }
    int ScreenHeight() const { return ScreenHeight_.load(); }
    void SetScreenHeight(int height) { ScreenHeight_ = height; }
    // Decoded pictures are offered to OnHook.
    bool Hook() const { return Hook_.load(); }
    void SetHook(bool hook) { Hook_ = hook; }
    // The seek flags: backward (1), byte position (2), any frame (4), frame number (8), handed
    // to the format library, except that "any frame" means landing on the very frame asked
    // for (from the key frame before it, leaving out what comes before). SeekToAny alone by
    // default.
    bool SeekBackware() const { return SeekFlag(1); }
    void SetSeekBackware(bool on) { SetSeekFlag(1, on); }
    bool SeekByByte() const { return SeekFlag(2); }
    void SetSeekByByte(bool on) { SetSeekFlag(2, on); }
    bool SeekToAny() const { return SeekFlag(4); }
    void SetSeekToAny(bool on) { SetSeekFlag(4, on); }
    bool SeekByFrame() const { return SeekFlag(8); }
    void SetSeekByFrame(bool on) { SetSeekFlag(8, on); }

    // --- Events
    void SetOnFileOpen(TFileOpenEvent handler);
    void SetOnHook(THookEvent handler);
    void SetOnPosition(TPositionEvent handler);
    void SetOnState(TPlayStateEvent handler);
    void SetOnKey(TKeyEvent handler);
    void SetOnPresent(TPresentEvent handler);
    // Raised again and again (at least every 10 ms) while Open or Stop(true) waits for the
    // player's threads, so that a window can serve its own messages meanwhile and keep
    // answering. The handler may call Stop (during Open that gives up the file being opened:
    // Open then answers false) but must not Open or destroy the player.
    void SetOnWait(std::function<void()> handler);

    // --- For the playback's own threads
    bool HasHookHandler();
    void RaiseHook(TBitmap24& bitmap, int64_t pts);
    void RaisePosition(uint32_t serial, int64_t pts);
    // psPlay, psStop: posted to the notification thread.
    void PostState(TPlayState state);
    // psEnd, posted like the others, but never more than one at a time waits to be raised.
    void PostEnd();
    void PostKey(int32_t key);
    void RaisePresent(double pictureTime, double masterClock);

private:
    bool OpenFailed(const std::string& message);
    // Starts the read thread and the event loop and waits until both have started: false
    // (with LastErrMsg, nothing left running) when either failed.
    bool StartPlayback(const std::shared_ptr<TPlayContext>& context, uintptr_t window);
    void FileOpened(TPlayContext& context);
    // Main thread: joins the event loop, closes the file, forgets the playback.
    void FinishPlayback();
    std::shared_ptr<TPlayContext> CurrentContext() const;
    // The playback, unless its event loop has already closed it.
    std::shared_ptr<TPlayContext> ActiveContext() const;
    void SetPaused(TPlayContext& context, bool paused);
    void RaiseStateHere(TPlayState state);
    // Main thread: raises the position waiting in Position_.
    void DeliverPosition();
    // Main thread: raises OnWait, unless this wait is already inside it.
    void ServeWait();
    bool SeekFlag(int bit) const { return (SeekFlags_ & bit) != 0; }
    void SetSeekFlag(int bit, bool on) {
        SeekFlags_ = on ? (SeekFlags_ | bit) : (SeekFlags_ & ~bit);
    }

    // Declared first, destroyed last: every thread that posts to it has ended by then.
    TNotificationThread Notifier_;
    TSdlVideoUser VideoUser_; // SDL's video stays up between this player's playbacks

    // Owned by the main thread.
    std::string LastErrMsg_;
    std::string About_;
    std::string FileName_;
    uintptr_t Window_ = 0;
    bool DisableAudio_ = false, DisableVideo_ = false, DisableDisplay_ = false;
    int FrameWidth_ = 0, FrameHeight_ = 0;
    int SeekFlags_ = 4;
    TAVProbe Probe_;
    std::unique_ptr<TEngineThread> PlayThread_; // the event loop; joined by FinishPlayback
    std::shared_ptr<TPlayContext> Opening_;     // the playback Open is starting
    bool OpenAbandoned_ = false;                // Stop came while Open waited
    bool Finishing_ = false;                    // FinishPlayback waits for the event loop
    bool Serving_ = false;                      // OnWait is being raised
    std::function<void()> OnWait_;

    // Read by the playback's threads.
    std::atomic<float> AspectRatio_{0};
    std::atomic<TAudioVolume> AudioVolume_{FullAudioVolume};
    std::atomic<bool> Mute_{false};
    std::atomic<bool> Hook_{false};
    std::atomic<int> ScreenWidth_{0}, ScreenHeight_{0};
    std::atomic<bool> EndPending_{false}; // a psEnd waits in the notification thread
    bool InPositionHandler_ = false;      // main thread: OnPosition is being raised
    // Told of the positions by the event loop; the main thread's deliveries hold it weakly,
    // so that one arriving after the player has gone does nothing.
    std::shared_ptr<TLatestPosition> Position_ = std::make_shared<TLatestPosition>();

    // The current playback: replaced by the main thread, read by any.
    mutable std::mutex ContextLock_;
    std::shared_ptr<TPlayContext> Context_; // guarded by ContextLock_

    std::mutex EventLock_; // guards the handlers below; never held while one runs
    TFileOpenEvent OnFileOpen_;
    THookEvent OnHook_;
    TPositionEvent OnPosition_;
    TPlayStateEvent OnState_;
    TKeyEvent OnKey_;
    TPresentEvent OnPresent_;
};

// The component as the application uses it.
class TFFPlayer : public TCustomPlayer {};

} // namespace cw

#include "player/Player.h"

#include "loader/AVUtilStubs.h"
#include "loader/FFmpegLoader.h"
#include "loader/SDLStubs.h"
#include "log/FFmpegLogger.h"
#include "player/EventLoop.h"
#include "player/PlayContext.h"
#include "player/PlaybackEvents.h"
#include "player/ReadThread.h"
#include "util/SyncCall.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <system_error>
#include <utility>

namespace cw {
namespace {

using namespace std::chrono_literals;

// The first refresh comes this long after a playback starts opening.
constexpr int FirstRefreshMilliseconds = 40;
// How long pausing waits for a seek to be carried out, and how long when the reader is
// waiting for input (which may take any time).
constexpr auto SeekWaitLimit = 1000ms;
constexpr auto SeekWaitLimitWhileReading = 200ms;

// The player that plays (SDL's events and windows serve one playback in the process).
// Main thread only, like Open and Stop with waiting.
TCustomPlayer* PlayingPlayer = nullptr;

std::atomic<uint32_t> LastSerial{0};

// Holds a flag up for a scope, whatever leaves it.
class TRaisedFlag {
public:
    explicit TRaisedFlag(bool& flag) : Flag_(flag) { Flag_ = true; }
    ~TRaisedFlag() { Flag_ = false; }
    TRaisedFlag(const TRaisedFlag&) = delete;
    TRaisedFlag& operator=(const TRaisedFlag&) = delete;

private:
    bool& Flag_;
};

} // namespace

TCustomPlayer::TCustomPlayer() = default;

TCustomPlayer::~TCustomPlayer() {
    {
        std::lock_guard lock(EventLock_);
        OnPosition_ = nullptr;
        OnState_ = nullptr;
        OnHook_ = nullptr;
    }
    Stop(true);
}

bool TCustomPlayer::AVLibsLoaded() {
    return FFmpegLoader().LibsLoaded(PlayerLibs);
}

bool TCustomPlayer::LoadAVLibs(const std::string& folder) {
    FFmpegLoader().SetLibraryPath(folder);
    if (FFmpegLoader().LoadLibs(PlayerLibs))
        return true;
    LastErrMsg_ = FFmpegLoader().LastErrMsg();
    return false;
}

bool TCustomPlayer::OpenFailed(const std::string& message) {
    LastErrMsg_ = message;
    Log(this, llError, message);
    return false;
}

bool TCustomPlayer::Open(const std::string& fileName, uintptr_t window) {
    if (!AVLibsLoaded())
        return OpenFailed("libav or libsdl not loaded.");
    // From inside a wait of Open or Stop: the playback waited for is not yet settled.
    if (Serving_ || Opening_ || Finishing_)
        return OpenFailed("The player is still opening or stopping a file.");
    Stop(true);
    if (PlayingPlayer != nullptr && PlayingPlayer != this)
        PlayingPlayer->Stop(true);

    if (DisableDisplay_)
        DisableVideo_ = true;
    const TPlaySettings settings{DisableAudio_, DisableVideo_, DisableDisplay_, FrameWidth_,
                                 FrameHeight_};
    std::shared_ptr<TPlayContext> context;
    try {
        context = std::make_shared<TPlayContext>(*this, fileName, settings, ++LastSerial);
    } catch (const std::bad_alloc&) {
        return OpenFailed("av_mallocz() failed.");
    }
    std::string error;
    if (!context->Sdl.Acquire(SDL_INIT_TIMER | SDL_INIT_EVENTS, error))
        return OpenFailed("Could not initialize SDL: " + error);
    // Without sound the file may still play; the audio stream reports why it cannot.
    if (!context->Sdl.Acquire(SDL_INIT_AUDIO, error))
        context->AudioInitError = error;
    OpenAbandoned_ = false;
    Opening_ = context;
    const bool started = StartPlayback(context, window);
    Opening_.reset();
    if (!started)
        return false;

    FileName_ = fileName;
    Window_ = window;
    {
        std::lock_guard lock(ContextLock_);
        Context_ = context;
    }
    PlayingPlayer = this;
    try {
        Probe_.Attach(context->Format);
        FileOpened(*context);
    } catch (...) {
        // An OnFileOpen handler that throws: nothing is left playing.
        Stop(true);
        throw;
    }
    context->FileReady = true;
    WakeWaiters();
    // Stopped while it opened, just too late to keep it from starting.
    if (std::exchange(OpenAbandoned_, false)) {
        Stop(true);
        return false;
    }
    return true;
}

bool TCustomPlayer::StartPlayback(const std::shared_ptr<TPlayContext>& context, uintptr_t window) {
    context->FirstRefreshTimer = ScheduleRefresh(context->Serial, FirstRefreshMilliseconds);
    // The event loop starts its display while the read thread opens the file.
    TPlayContext* playing = context.get();
    // The system may refuse a thread (too many of them, no memory): the file is then not
    // played, and whatever started is stopped again when the context goes.
    try {
        context->ReadThread =
            std::make_unique<TEngineThread>([playing] { RunReadThread(*playing); });
        PlayThread_ =
            std::make_unique<TEngineThread>([playing, window] { RunEventLoop(*playing, window); });
    } catch (const std::system_error&) {
        context->Abort.Request();
        return OpenFailed("SDL_CreateThread() failed.");
    }
    WaitUntil([&] {
        ServeWait();
        return context->OpenStatus.load() != 0 && context->LoopStatus.load() != 0;
    });
    if (context->OpenStatus.load() > 0 && context->LoopStatus.load() > 0)
        return true;

    // The event loop closes the attempt (joining the read thread) and ends.
    context->QuitRequested = true;
    WakeWaiters();
    PlayThread_.reset();
    if (context->OpenStatus.load() < 0) {
        // The read thread's reasons are the file's, not the player's: not logged.
        LastErrMsg_ = context->OpenError;
        return false;
    }
    return OpenFailed(context->LoopError);
}

void TCustomPlayer::FileOpened(TPlayContext& context) {
    TFileOpenEvent handler;
    {
        std::lock_guard lock(EventLock_);
        handler = OnFileOpen_;
    }
    if (handler) {
        const bool hasFrame = context.HasVideo() && context.VideoWidth > 0;
        int32_t screenWidth = ScreenWidth_, screenHeight = ScreenHeight_;
        handler(context.StillImage ? 0 : context.Duration, hasFrame ? context.VideoWidth : -1,
                hasFrame ? context.VideoHeight : -1, screenWidth, screenHeight);
        ScreenWidth_ = screenWidth;
        ScreenHeight_ = screenHeight;
    }
    // A caller's window gives its own size to a surface nobody sized.
    if (Window_ != 0 && (ScreenWidth_ == 0 || ScreenHeight_ == 0)) {
        ScreenWidth_ = context.WindowWidth;
        ScreenHeight_ = context.WindowHeight;
    }
}

std::shared_ptr<TPlayContext> TCustomPlayer::CurrentContext() const {
    std::lock_guard lock(ContextLock_);
    return Context_;
}

std::shared_ptr<TPlayContext> TCustomPlayer::ActiveContext() const {
    std::shared_ptr<TPlayContext> context = CurrentContext();
    return context && !context->Closed.load() ? context : nullptr;
}

bool TCustomPlayer::Playing() const {
    return ActiveContext() != nullptr;
}

bool TCustomPlayer::Paused() const {
    const std::shared_ptr<TPlayContext> context = ActiveContext();
    return context && context->Paused.load();
}

void TCustomPlayer::Stop(bool wait) {
    // During Open (from its OnWait): the file being opened is given up; the read thread's
    // interrupt ends whatever it waits in.
    if (Opening_ && IsMainThread()) {
        OpenAbandoned_ = true;
        Opening_->Abort.Request();
        Opening_->QuitRequested = true;
        WakeWaiters();
    }
    const std::shared_ptr<TPlayContext> context = CurrentContext();
    if (!context)
        return;
    // The flag is what the event loop goes by; the event only wakes it.
    context->QuitRequested = true;
    context->Events.Post(TPlaybackEvent::Quit);
    WakeWaiters(); // an event loop still waiting for Open to finish
    // The event loop cannot end while it waits for the position handler that called this.
    if (wait && !InPositionHandler_)
        FinishPlayback();
}

void TCustomPlayer::FinishPlayback() {
    // A Stop from the OnWait of this one's wait: the outer call finishes.
    if (Finishing_)
        return;
    Finishing_ = true;
    if (PlayThread_) {
        WaitUntil([this] {
            ServeWait();
            return PlayThread_->Done();
        });
        PlayThread_->Join();
        PlayThread_.reset();
    }
    Finishing_ = false;
    Probe_.Close();
    std::shared_ptr<TPlayContext> context;
    {
        std::lock_guard lock(ContextLock_);
        context.swap(Context_);
    }
    // The last owner: the input is closed and SDL's subsystems are given back here.
    context.reset();
    if (PlayingPlayer == this)
        PlayingPlayer = nullptr;
    // psStop has been posted by the ending event loop; it is raised before Stop returns.
    Notifier_.Drain();
}

void TCustomPlayer::SetPaused(TPlayContext& context, bool paused) {
    if (paused) {
        // A pause right after a seek waits (a little) for the seek, so that the picture
        // shown while paused is one of the new position.
        const auto start = std::chrono::steady_clock::now();
        WaitUntil([&] {
            const auto waited = std::chrono::steady_clock::now() - start;
            return !context.Seek.Pending() || waited >= SeekWaitLimit ||
                   (context.Reading.load() && waited >= SeekWaitLimitWhileReading);
        });
    }
    // Under the timing lock, so that the video clock never reads the new state with the old
    // timing.
    std::lock_guard lock(context.TimingLock);
    if (!paused)
        ResumeVideoTiming(context.VideoTiming, AVUtilStubs.av_gettime());
    context.Paused = paused;
}

void TCustomPlayer::Pause() {
    const std::shared_ptr<TPlayContext> context = ActiveContext();
    if (!context || context->Paused.load())
        return;
    SetPaused(*context, true);
    RaiseStateHere(psPause);
}

void TCustomPlayer::Resume() {
    const std::shared_ptr<TPlayContext> context = ActiveContext();
    if (!context || !context->Paused.load())
        return;
    SetPaused(*context, false);
    RaiseStateHere(psResume);
}

void TCustomPlayer::TogglePause() {
    const std::shared_ptr<TPlayContext> context = ActiveContext();
    if (!context)
        return;
    const bool paused = !context->Paused.load();
    SetPaused(*context, paused);
    RaiseStateHere(paused ? psPause : psResume);
}

bool TCustomPlayer::Seek(int64_t APTS) {
    const std::shared_ptr<TPlayContext> context = ActiveContext();
    if (!context)
        return false;
    if (context->Duration >= 0 && APTS > context->Duration)
        APTS = context->Duration;
    // The end itself is where the last picture ends: an exact seek there shows that picture.
    if (SeekToAny() && context->Duration > 0 && APTS == context->Duration)
        APTS = std::max<int64_t>(context->Duration - 1000, 0);
    return context->Seek.Place(APTS + context->StartTime, 0, SeekFlags_);
}

int64_t TCustomPlayer::FrameDuration() const {
    const std::shared_ptr<TPlayContext> context = ActiveContext();
    if (!context || !context->HasVideo())
        return 0;
    const double seconds = NominalFrameSeconds(*context->Video.Stream);
    return seconds > 0 ? std::llround(seconds * 1e6) : 40'000;
}

void TCustomPlayer::SetAspectRatio(float aspectRatio) {
    if (AspectRatio_.exchange(aspectRatio) == aspectRatio)
        return;
    if (const std::shared_ptr<TPlayContext> context = ActiveContext())
        context->Events.Post(TPlaybackEvent::Redraw);
}

void TCustomPlayer::Redraw() {
    if (const std::shared_ptr<TPlayContext> context = ActiveContext())
        context->Events.Post(TPlaybackEvent::Redraw);
}

bool TCustomPlayer::CaptureDisplay(TBitmap24& bitmap) {
    const std::shared_ptr<TPlayContext> context = ActiveContext();
    if (!context || context->Settings.DisableDisplay)
        return false;
    auto request = std::make_shared<TCaptureRequest>();
    {
        std::lock_guard lock(context->CaptureLock);
        context->Captures.push_back(request);
    }
    context->Events.Post(TPlaybackEvent::Capture);
    // The event loop answers every request, also when it closes first.
    WaitUntil([&] {
        std::lock_guard lock(request->Lock);
        return request->Done;
    });
    std::lock_guard lock(request->Lock);
    if (request->Ok)
        bitmap = std::move(request->Bitmap);
    return request->Ok;
}

void TCustomPlayer::SetOnFileOpen(TFileOpenEvent handler) {
    std::lock_guard lock(EventLock_);
    OnFileOpen_ = std::move(handler);
}

void TCustomPlayer::SetOnHook(THookEvent handler) {
    std::lock_guard lock(EventLock_);
    OnHook_ = std::move(handler);
}

void TCustomPlayer::SetOnPosition(TPositionEvent handler) {
    std::lock_guard lock(EventLock_);
    OnPosition_ = std::move(handler);
}

void TCustomPlayer::SetOnState(TPlayStateEvent handler) {
    std::lock_guard lock(EventLock_);
    OnState_ = std::move(handler);
}

void TCustomPlayer::SetOnKey(TKeyEvent handler) {
    std::lock_guard lock(EventLock_);
    OnKey_ = std::move(handler);
}

void TCustomPlayer::SetOnPresent(TPresentEvent handler) {
    std::lock_guard lock(EventLock_);
    OnPresent_ = std::move(handler);
}

bool TCustomPlayer::HasHookHandler() {
    std::lock_guard lock(EventLock_);
    return bool(OnHook_);
}

void TCustomPlayer::RaiseHook(TBitmap24& bitmap, int64_t pts) {
    THookEvent handler;
    {
        std::lock_guard lock(EventLock_);
        handler = OnHook_;
    }
    if (handler)
        handler(bitmap, pts);
}

void TCustomPlayer::RaisePosition(uint32_t serial, int64_t pts) {
    if (!Position_->Leave(serial, pts))
        return; // the main thread has yet to take the one before: it takes this one instead
    PostToMainThread([this, alive = std::weak_ptr<TLatestPosition>(Position_)] {
        if (!alive.expired())
            DeliverPosition();
    });
}

void TCustomPlayer::DeliverPosition() {
    uint32_t serial;
    int64_t pts;
    Position_->Take(serial, pts);
    // A report of a playback that has ended (or been replaced) meanwhile is not raised.
    const std::shared_ptr<TPlayContext> context = ActiveContext();
    if (!context || context->Serial != serial)
        return;
    TPositionEvent handler;
    {
        std::lock_guard lock(EventLock_);
        handler = OnPosition_;
    }
    if (!handler)
        return;
    const TRaisedFlag inHandler(InPositionHandler_);
    handler(pts);
}

void TCustomPlayer::SetOnWait(std::function<void()> handler) {
    OnWait_ = std::move(handler);
}

void TCustomPlayer::ServeWait() {
    if (!OnWait_ || Serving_ || !IsMainThread())
        return;
    const TRaisedFlag serving(Serving_);
    OnWait_();
}

void TCustomPlayer::RaiseStateHere(TPlayState state) {
    // Whatever state the other threads have posted is raised first.
    Notifier_.Drain();
    TPlayStateEvent handler;
    {
        std::lock_guard lock(EventLock_);
        handler = OnState_;
    }
    if (handler)
        handler(state);
}

void TCustomPlayer::PostState(TPlayState state) {
    Notifier_.Post([this, state] {
        TPlayStateEvent handler;
        {
            std::lock_guard lock(EventLock_);
            handler = OnState_;
        }
        if (handler)
            handler(state);
    });
}

void TCustomPlayer::PostEnd() {
    // Raised again at later refreshes while the end lasts; one waiting is enough.
    if (EndPending_.exchange(true))
        return;
    Notifier_.Post([this] {
        EndPending_ = false;
        TPlayStateEvent handler;
        {
            std::lock_guard lock(EventLock_);
            handler = OnState_;
        }
        if (handler)
            handler(psEnd);
    });
}

void TCustomPlayer::PostKey(int32_t key) {
    Notifier_.Post([this, key] {
        TKeyEvent handler;
        {
            std::lock_guard lock(EventLock_);
            handler = OnKey_;
        }
        if (handler)
            handler(key);
    });
}

void TCustomPlayer::RaisePresent(double pictureTime, double masterClock) {
    TPresentEvent handler;
    {
        std::lock_guard lock(EventLock_);
        handler = OnPresent_;
    }
    if (handler)
        handler(pictureTime, masterClock);
}

} // namespace cw

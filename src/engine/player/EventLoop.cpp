#include "player/EventLoop.h"

#include "loader/AVUtilStubs.h"
#include "loader/SDLStubs.h"
#include "log/FFmpegLogger.h"
#include "player/Clocks.h"
#include "player/PictureGeometry.h"
#include "player/PlaybackEvents.h"
#include "player/PlayContext.h"
#include "player/Player.h"
#include "player/PositionReport.h"
#include "player/VideoDisplay.h"
#include "player/Waveform.h"
#include "util/SyncCall.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace cw {
namespace {

// The size of a window of the player's own when neither the caller nor the video gives one.
constexpr int DefaultWidth = 640, DefaultHeight = 480;

// SDL's window events (keys, resizing, exposure) are looked at this often while the playback's
// own events come at once.
constexpr std::chrono::milliseconds WindowPollInterval{10};

std::string BaseName(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// The event loop of one playback, on its own thread.
class TPlayLoop {
public:
    TPlayLoop(TPlayContext& context, uintptr_t window)
        : Context_(context), Player_(context.Owner), Window_(window) {}
    void Run();

private:
    // Starts video and makes the surface (hidden); false when video cannot start.
    bool Start();
    bool OpenSurface();
    // Sizes and shows the surface once the file is known.
    void ShowSurface();
    // Handles one of the playback's events; false once the playback is to close.
    bool Handle(TPlaybackEvent event);
    // Handles SDL's pending window events; false once the window has been closed.
    bool PumpWindowEvents();
    bool Dispatch(const SDL_Event& event);
    void Close();

    void Refresh();
    void RefreshVideo(int64_t now);
    void Schedule(int milliseconds);
    // Draws what the display shows now (the last picture, or the waveform) without
    // presenting it.
    void Draw(bool advanceWaveform);
    void Display(bool advanceWaveform);
    void PositionUpdate(int64_t now);
    void ServeCaptures(bool serve);

    TPlayContext& Context_;
    TCustomPlayer& Player_;
    const uintptr_t Window_;
    TSdlSubsystems Video_;
    TVideoDisplay Display_;
    bool SurfaceFailed_ = false; // reported once
    TPositionReporter Reporter_;
    int Timer_ = 0;             // the refresh timer last scheduled
    TYuvPicture Shown_;         // size and aspect of the picture in the texture (no planes)
    int WaveformStart_ = 0;     // where the waveform was last drawn from (kept while paused)
    std::vector<int16_t> Ring_; // waveform samples, reused
    std::vector<TWaveformBar> Bars_, ChannelBars_;
};

bool TPlayLoop::OpenSurface() {
    if (Context_.Settings.DisableDisplay || Display_.IsOpen())
        return Display_.IsOpen();
    if (SurfaceFailed_)
        return false;
    std::string error;
    if (!Display_.Open(Window_, BaseName(Context_.FileName), error)) {
        Log(&Player_, llError, "SDL: could not set video mode.");
        SurfaceFailed_ = true;
        return false;
    }
    return true;
}

void TPlayLoop::ShowSurface() {
    if (!OpenSurface())
        return;
    int width = Player_.ScreenWidth(), height = Player_.ScreenHeight();
    if (width <= 0 || height <= 0) {
        width = Context_.VideoWidth > 0 ? Context_.VideoWidth : DefaultWidth;
        height = Context_.VideoWidth > 0 ? Context_.VideoHeight : DefaultHeight;
    }
    Display_.Show(width, height);
}

bool TPlayLoop::Start() {
    if (!Context_.Settings.DisableDisplay) {
        std::string error;
        // The software renderer draws into the window's own framebuffer; SDL would otherwise
        // back that with a graphics driver of its choosing (see TVideoDisplay::Open).
        SDLStubs.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Taken on this thread: SDL wants its video events pumped where video started.
        if (!Video_.Acquire(SDL_INIT_VIDEO, error)) {
            Context_.LoopError = "Could not initialize SDL: " + error;
            return false;
        }
        TSdlVideoUser::KeepVideo();
        // Made while the file opens, which takes about as long.
        if (OpenSurface() && Window_ != 0) {
            Context_.WindowWidth = Display_.Width();
            Context_.WindowHeight = Display_.Height();
        }
    }
    SDLStubs.SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDLStubs.SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    return true;
}

void TPlayLoop::Run() {
    const bool started = Start();
    Context_.LoopStatus = started ? 1 : -1;
    WakeWaiters();
    // Open says when the file is ready (or that it failed, with a quit request).
    WaitUntil([this] { return Context_.FileReady.load() || Context_.QuitRequested.load(); });
    // Once Open has said the file plays, psPlay and psStop are owed, however soon it stops.
    const bool playing = started && Context_.FileReady.load();
    if (playing) {
        ShowSurface();
        Player_.PostState(psPlay);
        for (bool going = true; going && !Context_.QuitRequested.load();) {
            TPlaybackEvent event;
            if (Context_.Events.Take(event, WindowPollInterval))
                going = Handle(event);
            going = going && PumpWindowEvents();
        }
    }
    Close();
    if (playing)
        Player_.PostState(psStop);
}

bool TPlayLoop::Handle(TPlaybackEvent event) {
    switch (event) {
    case TPlaybackEvent::Quit:
        return false;
    case TPlaybackEvent::Refresh:
        Refresh();
        return true;
    case TPlaybackEvent::Redraw:
        Display_.Resized();
        Display(false);
        return true;
    case TPlaybackEvent::Capture:
        ServeCaptures(true);
        return true;
    }
    return true;
}

bool TPlayLoop::PumpWindowEvents() {
    SDL_Event event;
    while (SDLStubs.SDL_PollEvent(&event) == 1) {
        if (!Dispatch(event))
            return false;
    }
    return true;
}

bool TPlayLoop::Dispatch(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        if (Display_.Window() == nullptr ||
            event.window.windowID != SDLStubs.SDL_GetWindowID(Display_.Window()))
            return true;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return false;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Display_.Resized();
            Player_.SetScreenWidth(Display_.Width());
            Player_.SetScreenHeight(Display_.Height());
            Display(false);
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Display(false);
        }
        return true;
    case SDL_KEYDOWN:
        Player_.PostKey(event.key.keysym.sym |
                        ((event.key.keysym.mod & KMOD_SHIFT) != 0 ? KeyShiftFlag : 0));
        return true;
    default:
        return true;
    }
}

void TPlayLoop::Schedule(int milliseconds) {
    Timer_ = ScheduleRefresh(Context_.Serial, milliseconds);
}

void TPlayLoop::Refresh() {
    const int64_t now = AVUtilStubs.av_gettime();
    if (Context_.HasVideo()) {
        RefreshVideo(now);
        PositionUpdate(now);
    } else if (Context_.HasAudio()) {
        Schedule(IdleRefreshMilliseconds(false, true, false));
        Display(true);
        Player_.RaisePresent(std::numeric_limits<double>::quiet_NaN(), Context_.MasterClock(now));
        PositionUpdate(now);
    } else {
        Schedule(IdleRefreshMilliseconds(false, false, false));
    }
}

void TPlayLoop::RefreshVideo(int64_t now) {
    double time = 0;
    uint64_t seek = 0;
    if (!Context_.Slot.Full(time, seek)) {
        Schedule(IdleRefreshMilliseconds(true, Context_.HasAudio(), Context_.Paused.load()));
        return;
    }
    // Decoded before the last seek: the old place, never shown (nor timed).
    if (seek != Context_.SeeksMade.load()) {
        Context_.Slot.Release();
        Schedule(IdleRefreshMilliseconds(true, Context_.HasAudio(), Context_.Paused.load()));
        return;
    }
    {
        std::lock_guard lock(Context_.TimingLock);
        Context_.VideoTiming.CurrentPictureTime = time;
        Context_.VideoTiming.CurrentPictureWallTime = now;
    }
    const double master = Context_.MasterClock(now);
    double delay;
    {
        std::lock_guard lock(Context_.TimingLock);
        delay = TargetDelay(Context_.VideoTiming, time, Context_.HasAudio(), master, now);
    }
    // Paused, a picture comes only from a seek (a step): it shows at once, and the clock that
    // would time the next one stands still.
    const bool paused = Context_.Paused.load();
    Schedule(paused ? IdleRefreshMilliseconds(true, Context_.HasAudio(), true)
                    : RefreshMilliseconds(delay));
    if (OpenSurface()) {
        const TYuvPicture& picture = Context_.Slot.Picture();
        if (Display_.Upload(picture)) {
            Shown_ = {};
            Shown_.Width = picture.Width;
            Shown_.Height = picture.Height;
            Shown_.Sar = picture.Sar;
        }
        Display(false);
    }
    Player_.RaisePresent(time, master);
    Context_.Slot.Release();
}

void TPlayLoop::Draw(bool advanceWaveform) {
    if (Context_.HasAudio() && Context_.ShowWaveform) {
        const int channels = Context_.AudioChannels;
        int writeIndex = 0;
        Context_.Waveform.Snapshot(Ring_, writeIndex);
        if (advanceWaveform && !Context_.Paused.load()) {
            const int64_t last = Context_.LastCallbackTime.load();
            const int64_t since = last == 0 ? 0 : AVUtilStubs.av_gettime() - last;
            WaveformStart_ = WaveformStart(Ring_, writeIndex, channels, Display_.Width(),
                                           Context_.AudioBuffer.UnplayedBytes() / (2 * channels),
                                           since, Context_.AudioRate);
        }
        Bars_.clear();
        for (int channel = 0; channel < channels; ++channel) {
            WaveformBars(Ring_, WaveformStart_, channel, channels, Display_.Width(),
                         Display_.Height(), 0, 0, ChannelBars_);
            Bars_.insert(Bars_.end(), ChannelBars_.begin(), ChannelBars_.end());
        }
        Display_.DrawWaveform(Bars_, channels);
    } else if (Context_.HasVideo()) {
        const float asked = Player_.AspectRatio();
        float aspect = PictureAspect(asked, Display_.Width(), Display_.Height(), Context_.StreamSar,
                                     Shown_.Sar, Shown_.Width, Shown_.Height);
        // The picture's own shape is that of the stored picture; on its side, it is turned.
        if (asked == 0 && Context_.Rotation % 180 != 0 && aspect > 0)
            aspect = 1 / aspect;
        Display_.DrawPicture(PlacePicture(aspect, Display_.Width(), Display_.Height()),
                             Context_.Rotation);
    }
}

void TPlayLoop::Display(bool advanceWaveform) {
    if (!OpenSurface())
        return;
    Draw(advanceWaveform);
    Display_.Present();
}

void TPlayLoop::PositionUpdate(int64_t now) {
    if (Context_.StillImage)
        return;
    const double clock =
        Context_.HasVideo() ? Context_.VideoClock(now) : Context_.AudioBuffer.ClockReading();
    const int64_t position = std::llround(clock * 1000000) - Context_.StartTime;
    if (const auto report = Reporter_.Update(position, Context_.Duration))
        Player_.RaisePosition(Context_.Serial, *report);
    // The end: nothing more to decode, and the reader has met the end of the input (and is
    // not waiting in it, unless the clock says the end has been played). Paused, the last
    // picture (a seek to the end) stands until the playback goes on.
    const bool drained = Context_.VideoQueue.Count() == 0 && Context_.AudioQueue.Count() == 0;
    const bool atDuration = Context_.Duration > 0 && position >= Context_.Duration;
    if (drained && !Context_.Paused.load() && Context_.ReaderAtEnd.load() &&
        (!Context_.Reading.load() || atDuration))
        Player_.PostEnd();
}

void TPlayLoop::ServeCaptures(bool serve) {
    std::deque<std::shared_ptr<TCaptureRequest>> requests;
    {
        std::lock_guard lock(Context_.CaptureLock);
        requests.swap(Context_.Captures);
    }
    for (const auto& request : requests) {
        bool ok = false;
        TBitmap24 bitmap;
        if (serve && OpenSurface()) {
            // What is drawn stays what is shown: draw, read, present.
            Draw(false);
            ok = Display_.ReadBack(bitmap);
            Display_.Present();
        }
        std::lock_guard lock(request->Lock);
        request->Bitmap = std::move(bitmap);
        request->Ok = ok;
        request->Done = true;
    }
    if (!requests.empty())
        WakeWaiters();
}

void TPlayLoop::Close() {
    // Every thread of the playback winds down; the read thread ends the others.
    Context_.Abort.Request();
    Context_.AudioQueue.Abort();
    Context_.VideoQueue.Abort();
    Context_.Slot.Abort();
    if (Context_.ReadThread)
        Context_.ReadThread->Join();
    SDLStubs.SDL_RemoveTimer(Context_.FirstRefreshTimer.load());
    SDLStubs.SDL_RemoveTimer(Timer_);
    Context_.Closed = true;
    ServeCaptures(false);
    Display_.Close();
    Video_.ReleaseAll();
}

} // namespace

void RunEventLoop(TPlayContext& context, uintptr_t window) {
    {
        TPlayLoop loop(context, window);
        loop.Run();
    }
    // SDL frees its per-thread data by itself only for threads it started.
    SDLStubs.SDL_TLSCleanup();
}

} // namespace cw

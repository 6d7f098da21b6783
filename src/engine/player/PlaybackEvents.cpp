#include "player/PlaybackEvents.h"

#include "loader/SDLStubs.h"

namespace cw {
namespace {

// The playback SDL's timer thread posts to. A timer of a playback that has ended (its
// callback may still run while the playback is freed) finds no target and posts nothing.
struct TRefreshTarget {
    std::mutex Lock;
    uint32_t Serial = 0;               // guarded by Lock
    TPlaybackEvents* Events = nullptr; // guarded by Lock
};

TRefreshTarget& Target() {
    static TRefreshTarget target;
    return target;
}

Uint32 SDLCALL RefreshTimer(Uint32, void* serial) {
    TRefreshTarget& target = Target();
    std::lock_guard lock(target.Lock);
    if (target.Events && target.Serial == uint32_t(reinterpret_cast<uintptr_t>(serial)))
        target.Events->Post(TPlaybackEvent::Refresh);
    return 0; // once
}

} // namespace

void TPlaybackEvents::Post(TPlaybackEvent event) {
    {
        std::lock_guard lock(Lock_);
        Events_.push_back(event);
    }
    Posted_.notify_one();
}

bool TPlaybackEvents::Take(TPlaybackEvent& event, std::chrono::milliseconds wait) {
    std::unique_lock lock(Lock_);
    if (!Posted_.wait_for(lock, wait, [this] { return !Events_.empty(); }))
        return false;
    event = Events_.front();
    Events_.pop_front();
    return true;
}

int ScheduleRefresh(uint32_t serial, int milliseconds) {
    return SDLStubs.SDL_AddTimer(Uint32(milliseconds <= 0 ? 1 : milliseconds), RefreshTimer,
                                 reinterpret_cast<void*>(uintptr_t(serial)));
}

void SetRefreshTarget(uint32_t serial, TPlaybackEvents* events) {
    TRefreshTarget& target = Target();
    std::lock_guard lock(target.Lock);
    if (events != nullptr || target.Serial == serial) {
        target.Serial = serial;
        target.Events = events;
    }
}

} // namespace cw

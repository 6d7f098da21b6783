#include "player/SdlSubsystems.h"

#include "loader/SDLStubs.h"
#include "util/SyncCall.h"

namespace cw {

std::mutex& SdlStateLock() {
    static std::mutex lock;
    return lock;
}

bool TSdlSubsystems::Acquire(uint32_t flags, std::string& error) {
    // Each subsystem is counted once per holder, so that ReleaseAll balances SDL's counts.
    flags &= ~Held_;
    if (flags == 0)
        return true;
    // On the main thread the hand-overs are served meanwhile: the holder of the lock may be
    // closing an audio device whose callback waits for the main thread.
    auto lock = LockServingMainThread(SdlStateLock());
    // Hints are read when a subsystem starts; setting this one again is harmless.
    SDLStubs.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A renderer watches this hint, and SDL adds it to its (unguarded) list of hints when the
    // first renderer is made, while an audio thread may be reading the list. Made here, under
    // the lock, before there is any such thread. (No vsync: the player times its pictures.)
    SDLStubs.SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_DEFAULT);
    if (SDLStubs.SDL_InitSubSystem(flags) != 0) {
        error = SDLStubs.SDL_GetError();
        return false;
    }
    Held_ |= flags;
    return true;
}

void TSdlSubsystems::ReleaseAll() {
    if (Held_ == 0)
        return;
    auto lock = LockServingMainThread(SdlStateLock());
    // One release per flag taken; SDL's own counts decide when a subsystem really stops.
    for (uint32_t flag = 1; flag != 0 && flag <= Held_; flag <<= 1) {
        if (Held_ & flag)
            SDLStubs.SDL_QuitSubSystem(flag);
    }
    Held_ = 0;
}

namespace {

struct TVideoKeeper {
    std::mutex Lock;   // taken before SdlStateLock, never after it
    int Users = 0;     // guarded by Lock
    bool Kept = false; // guarded by Lock: the keeper holds one count of the video subsystem
};

TVideoKeeper& Keeper() {
    static TVideoKeeper keeper;
    return keeper;
}

} // namespace

TSdlVideoUser::TSdlVideoUser() {
    std::lock_guard lock(Keeper().Lock);
    ++Keeper().Users;
}

TSdlVideoUser::~TSdlVideoUser() {
    TVideoKeeper& keeper = Keeper();
    auto lock = LockServingMainThread(keeper.Lock);
    if (--keeper.Users > 0 || !keeper.Kept)
        return;
    auto sdl = LockServingMainThread(SdlStateLock());
    SDLStubs.SDL_QuitSubSystem(SDL_INIT_VIDEO);
    keeper.Kept = false;
}

void TSdlVideoUser::KeepVideo() {
    TVideoKeeper& keeper = Keeper();
    std::lock_guard lock(keeper.Lock);
    if (keeper.Users == 0 || keeper.Kept)
        return;
    auto sdl = LockServingMainThread(SdlStateLock());
    // Video is up (the caller started it), so this only counts one more user.
    keeper.Kept = SDLStubs.SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

} // namespace cw

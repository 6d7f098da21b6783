#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// SDL's process-wide state, shared by everything in the program that uses SDL (the player and
// the window's completion sound).
//
// SDL_Init and SDL_Quit act on the whole library, so one user could end another's SDL. Every
// user therefore takes only the subsystems it needs with SDL_InitSubSystem and hands them back
// with SDL_QuitSubSystem; SDL counts the references per subsystem and shuts one down when its
// last user has gone. SDL_Quit is never called.
namespace cw {

// Held around SDL calls that change process-wide state and that SDL does not make safe to
// run from two threads at once: initialising and quitting subsystems, opening and closing
// audio devices. Closing a device waits for its callback to return; no callback takes this
// lock, and nothing else is waited for while it is held.
std::mutex& SdlStateLock();

// Some SDL subsystems held by one user; given back when the holder is destroyed. Not shared
// between threads: the video subsystem in particular is used, and so must be taken and given
// back, on the thread that pumps its events.
class TSdlSubsystems {
public:
    TSdlSubsystems() = default;
    ~TSdlSubsystems() { ReleaseAll(); }
    TSdlSubsystems(const TSdlSubsystems&) = delete;
    TSdlSubsystems& operator=(const TSdlSubsystems&) = delete;

    // Initialises the subsystems (SDL_INIT_* flags) for this holder. False with SDL's own
    // text in error when SDL refuses; nothing is then held for these flags. The first call in
    // the process keeps SDL from installing its own signal handlers: the programs handle
    // Ctrl-C themselves.
    bool Acquire(uint32_t flags, std::string& error);
    // Gives back every subsystem this holder took.
    void ReleaseAll();
    uint32_t Held() const { return Held_; }

private:
    uint32_t Held_ = 0;
};

// Keeps SDL's video subsystem up from the first playback until the last user is gone, so that
// playbacks one after another do not each start and end the graphics drivers: that is slow,
// and the drivers leave memory behind every time. A player is a user for its whole life.
class TSdlVideoUser {
public:
    TSdlVideoUser();
    // The last user gives the kept subsystem back (no playback may run then).
    ~TSdlVideoUser();
    TSdlVideoUser(const TSdlVideoUser&) = delete;
    TSdlVideoUser& operator=(const TSdlVideoUser&) = delete;

    // Called by a playback that has just started video for itself: while users exist, video
    // then stays up after that playback has given it back.
    static void KeepVideo();
};

} // namespace cw

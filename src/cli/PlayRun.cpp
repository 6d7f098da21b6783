/*
 * Plays one file for --play and turns its keys into player actions. The player's callbacks only
 * record the end or stop of playback and the keys pressed into a TPlayWatch, then wake the main
 * thread. The main thread waits on that record, checks for an interrupt, and drains the queued
 * keys in order through HandleKey, which pauses or hands seeks to a TKeySeeker. Position reports
 * go to the seeker so it can place a seek the player refused earlier. The callbacks hold
 * references to locals declared after the player, so each exit after a successful Open stops the
 * player first.
 */
#include "cli/PlayRun.h"

#include "cli/Interrupt.h"
#include "player/Player.h"
#include "player/SeekKeys.h"
#include "util/PathUtils.h"
#include "util/SyncCall.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

namespace cw::cli {
namespace {

// What the player's threads tell the main thread, which does all the work.
class TPlayWatch {
public:
    // Called from the player's threads; the atomic flag is set before the wake, so the woken
    // waiter sees it.
    void Ended() { Flag(Ended_); }
    void Stopped() { Flag(Stopped_); }
    // Keys are queued in arrival order; the lock is released before waking, so the waiter can take
    // it at once.
    void Key(int32_t key) {
        {
            std::lock_guard lock(Lock_);
            Keys_.push_back(key);
        }
        WakeWaiters();
    }
    // Main thread: waits until there is something to do, placing meanwhile a key's seek the
    // player could not take at once.
    void Wait(TKeySeeker& seeker) {
        // The predicate also retries the pending seek, so a seek the player refused is tried again
        // each time the condition is checked.
        WaitUntil([&] {
            seeker.Retry();
            return Over() || InterruptSignal() != 0 || HasKey();
        });
    }
    bool Over() const { return Ended_ || Stopped_; }
    // One key per call, oldest first; false once the queue is empty.
    bool TakeKey(int32_t& key) {
        std::lock_guard lock(Lock_);
        if (Keys_.empty())
            return false;
        key = Keys_.front();
        Keys_.pop_front();
        return true;
    }

private:
    void Flag(std::atomic<bool>& flag) {
        flag = true;
        WakeWaiters();
    }
    bool HasKey() {
        std::lock_guard lock(Lock_);
        return !Keys_.empty();
    }

    std::atomic<bool> Ended_{false}, Stopped_{false};
    std::mutex Lock_;
    std::deque<int32_t> Keys_; // guarded by Lock_
};

// The window's keys, as in the preview window.
const std::map<int32_t, TSeekKey> SeekKeys = {
    {SDLK_LEFT, TSeekKey::skBack},
    {SDLK_RIGHT, TSeekKey::skForward},
    {SDLK_LEFT | KeyShiftFlag, TSeekKey::skFarBack},
    {SDLK_RIGHT | KeyShiftFlag, TSeekKey::skFarForward},
    {SDLK_COMMA, TSeekKey::skFrameBack},
    {SDLK_PERIOD, TSeekKey::skFrameForward},
    {SDLK_HOME, TSeekKey::skFirst},
    {SDLK_END, TSeekKey::skLast},
};

// Carries out one key; false when it ends the playback.
bool HandleKey(TFFPlayer& player, TKeySeeker& seeker, int32_t key, int64_t duration) {
    // Shift is dropped for Esc, Space and K, but the seek lookup uses the full key, so Shift+Left
    // finds skFarBack while Shift+Comma finds no entry and does nothing.
    const int32_t plain = key & ~KeyShiftFlag;
    if (plain == SDLK_ESCAPE)
        return false;
    if (plain == SDLK_SPACE || plain == SDLK_k)
        player.TogglePause();
    else if (const auto seek = SeekKeys.find(key); seek != SeekKeys.end())
        seeker.Press(seek->second, duration);
    return true;
}

} // namespace

int PlayFile(const std::string& fileName) {
    TFFPlayer player;
    // The libraries are looked for in the "Dll/" folder under the program's folder.
    if (!player.LoadAVLibs(ProgramFolder() + "Dll/")) {
        std::fprintf(stderr, "clipwright-cli: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    TPlayWatch watch;
    TKeySeeker seeker(player); // main thread: OnPosition runs there
    // Stays -1 until the open callback runs; it is the length handed to every seek.
    int64_t duration = -1;     // set inside Open
    player.SetOnPosition([&seeker](int64_t pts) { seeker.Shown(pts); });
    player.SetOnFileOpen(
        [&duration](int64_t length, int32_t, int32_t, int32_t&, int32_t&) { duration = length; });
    player.SetOnState([&watch](TPlayState state) {
        if (state == psEnd)
            watch.Ended();
        else if (state == psStop)
            watch.Stopped();
    });
    player.SetOnKey([&watch](int32_t key) { watch.Key(key); });
    if (!player.Open(fileName)) {
        std::fprintf(stderr, "clipwright-cli: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    for (bool going = true; going;) {
        watch.Wait(seeker);
        // The interrupt is checked before the keys, so queued keys, even Esc, are dropped and the
        // status is 128 + the signal.
        if (InterruptSignal() != 0) {
            player.Stop(true);
            return InterruptExitStatus();
        }
        int32_t key;
        while (going && watch.TakeKey(key))
            going = HandleKey(player, seeker, key, duration);
        // Playback that ended or stopped ends the loop only after the keys already queued were
        // handled.
        going = going && !watch.Over();
    }
    player.Stop(true);
    return 0;
}

} // namespace cw::cli

#include "cli/PlayRun.h"

#include "cli/Interrupt.h"
#include "player/Player.h"
#include "util/PathUtils.h"
#include "util/SyncCall.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

namespace cw::cli {
namespace {

constexpr int64_t SeekStep = 10'000'000; // microseconds

// What the player's threads tell the main thread, which does all the work.
class TPlayWatch {
public:
    void Ended() { Flag(Ended_); }
    void Stopped() { Flag(Stopped_); }
    void Key(int32_t key) {
        {
            std::lock_guard lock(Lock_);
            Keys_.push_back(key);
        }
        WakeWaiters();
    }
    // Main thread: waits until there is something to do.
    void Wait() {
        WaitUntil([this] { return Over() || InterruptSignal() != 0 || HasKey(); });
    }
    bool Over() const { return Ended_ || Stopped_; }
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

// Carries out one key; false when it ends the playback.
bool HandleKey(TFFPlayer& player, int32_t key, int64_t position) {
    switch (key) {
    case SDLK_ESCAPE:
        return false;
    case SDLK_SPACE:
        player.TogglePause();
        return true;
    case SDLK_LEFT:
        player.Seek(std::max<int64_t>(position - SeekStep, 0));
        return true;
    case SDLK_RIGHT:
        player.Seek(position + SeekStep);
        return true;
    default:
        return true;
    }
}

} // namespace

int PlayFile(const std::string& fileName) {
    TFFPlayer player;
    if (!player.LoadAVLibs(ProgramFolder() + "Dll/")) {
        std::fprintf(stderr, "clipwright-cli: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    // Seeks go to the key frame at or before the position: a picture decoded from anywhere
    // else is built on a missing one and shows as grey smears until the next key frame.
    player.SetSeekToAny(false);
    TPlayWatch watch;
    int64_t position = 0; // main thread: OnPosition runs there
    player.SetOnPosition([&position](int64_t pts) { position = pts; });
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
        watch.Wait();
        if (InterruptSignal() != 0) {
            player.Stop(true);
            return InterruptExitStatus();
        }
        int32_t key;
        while (going && watch.TakeKey(key))
            going = HandleKey(player, key, position);
        going = going && !watch.Over();
    }
    player.Stop(true);
    return 0;
}

} // namespace cw::cli

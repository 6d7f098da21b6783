#pragma once

#include <cstdint>
#include <mutex>

namespace cw {

// The newest position report of the player, waiting for the main thread. The event loop
// leaves a report here and goes on drawing (it never waits for the main thread); a report
// left before the main thread took the one before replaces it, so a busy window skips
// positions instead of holding up the pictures.
class TLatestPosition {
public:
    // Event loop: true when nothing was waiting, so the main thread is to be asked to Take.
    bool Leave(uint32_t serial, int64_t position);
    // Main thread: the report waiting (serial tells the playback it belongs to).
    void Take(uint32_t& serial, int64_t& position);

private:
    std::mutex Lock_;
    bool Waiting_ = false; // guarded by Lock_, as are the two below
    uint32_t Serial_ = 0;
    int64_t Position_ = 0; // microseconds
};

} // namespace cw

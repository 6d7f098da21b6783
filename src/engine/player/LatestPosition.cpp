/*
 * Keeps only the newest position report between the event loop and the main thread, under one
 * mutex.
 */
#include "player/LatestPosition.h"

#include <utility>

namespace cw {

bool TLatestPosition::Leave(uint32_t serial, int64_t position) {
    std::lock_guard lock(Lock_);
    Serial_ = serial;
    Position_ = position;
    // Sets Waiting_ and returns whether it was clear, so only the first Leave since the last Take
    // asks for a Take.
    return !std::exchange(Waiting_, true);
}

void TLatestPosition::Take(uint32_t& serial, int64_t& position) {
    std::lock_guard lock(Lock_);
    serial = Serial_;
    position = Position_;
    Waiting_ = false;
}

} // namespace cw

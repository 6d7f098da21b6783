/*
 * Keeps one process-wide flag that InterruptBlockingCalls sets for good and
 * BlockingCallsInterrupted reads.
 */
#include "util/BlockingCalls.h"

#include <atomic>

namespace cw {
namespace {

std::atomic<bool> Interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void InterruptBlockingCalls() {
    Interrupted.store(true);
}

bool BlockingCallsInterrupted() {
    return Interrupted.load();
}

} // namespace cw

#include "cli/Interrupt.h"

#include "util/BlockingCalls.h"

#include <atomic>
#include <csignal>

namespace cw::cli {

namespace {

// Any thread may take the signal while others read the flag: a lock-free atomic is both
// safe in a signal handler and free of data races.
std::atomic<int> ReceivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RecordSignal(int signal) {
    // The first signal wins; a second Ctrl-C while stopping changes nothing.
    int none = 0;
    ReceivedSignal.compare_exchange_strong(none, signal);
    InterruptBlockingCalls();
}

} // namespace

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call the signal interrupts returns, so that nothing blocks on after
    // the user asked to stop.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal() {
    return ReceivedSignal;
}

int InterruptExitStatus() {
    return 128 + ReceivedSignal;
}

} // namespace cw::cli

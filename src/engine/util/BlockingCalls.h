#pragma once

// A process-wide request that every blocking library call of the engine give up: what a
// command line's Ctrl-C means. The format contexts' interrupt callbacks answer it besides their
// own task's stop request.
namespace cw {

// Safe in a signal handler (a lock-free atomic store). There is no way back: the program is
// expected to wind down.
void InterruptBlockingCalls();
bool BlockingCallsInterrupted();

} // namespace cw

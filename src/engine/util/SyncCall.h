#pragma once

#include <chrono>
#include <functional>
#include <mutex>

// Blocking hand-over of a call to the program's main thread, and the one way the main thread
// waits for the engine.
//
// Events such as log lines must run on the main thread. A worker hands the call over with
// SyncCall and blocks until it has run. Every call waits in one queue, which the main thread
// drains in two ways: a windowed program installs a waker that asks its event loop to run
// ProcessPendingCalls, and every wait of the engine on the main thread (WaitUntil) drains the
// queue itself. So a main thread that waits for a worker never waits for a worker that waits
// for it, whichever program runs the engine.
namespace cw {

using TSyncMethod = std::function<void()>;

// Told, on the thread that queued a call, that calls wait for the main thread. Must return at
// once (post an event, signal a loop); it must not run the calls itself.
using TMainThreadWaker = std::function<void()>;

// Declares the calling thread the main thread. By default the thread that started the
// program (the one that ran the engine's static initialisers) is the main thread.
void DeclareMainThread();
bool IsMainThread();

// Installs (or, with an empty function, removes) the program's waker.
void InstallMainThreadWaker(TMainThreadWaker waker);

// On the main thread: runs the method at once. Elsewhere: hands it to the main thread
// and blocks until it has run. An exception thrown by the method reaches the caller.
void SyncCall(const TSyncMethod& method);

// From any thread: queues method for the main thread and returns at once. It runs with the
// hand-overs, in the order queued; an exception it throws reaches the main thread's caller of
// ProcessPendingCalls.
void PostToMainThread(TSyncMethod method);

// Main thread only: runs every queued call; returns whether any ran.
bool ProcessPendingCalls();

// Main thread only: sleeps until a call is queued or the timeout passes, then runs what
// is queued. Returns whether any call ran.
bool WaitAndProcessPendingCalls(std::chrono::milliseconds timeout);

// Blocks until ready() holds. On the main thread the calls handed over meanwhile keep
// running, so a worker that needs the main thread (a log line, a preview picture, a player
// position) before it can reach the point waited for is never left hanging. ready() is
// tested again at each WakeWaiters and at least every 10 ms; it must not block.
void WaitUntil(const std::function<bool()>& ready);

// Makes every WaitUntil test its condition again at once. Call it after changing what a wait
// may be waiting for (a thread ended, a queue emptied).
void WakeWaiters();

// Takes mutex. On the main thread the hand-overs are served while it waits: a worker that
// holds the mutex may itself be waiting for the main thread.
template <typename TMutex> std::unique_lock<TMutex> LockServingMainThread(TMutex& mutex) {
    if (!IsMainThread())
        return std::unique_lock<TMutex>(mutex);
    WaitUntil([&mutex] { return mutex.try_lock(); });
    return std::unique_lock<TMutex>(mutex, std::adopt_lock);
}

} // namespace cw

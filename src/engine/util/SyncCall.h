#pragma once

#include <chrono>
#include <functional>

// Blocking hand-over of a call to the program's main thread.
//
// Events such as log lines must run on the main thread. A worker hands the call over with
// SyncCall and blocks until it has run. How it reaches the main thread depends on the
// program: a windowed program installs a dispatcher that posts to its event loop; without
// one (command line, tests) calls wait in a queue that the main thread drains with
// ProcessPendingCalls while it waits for other work.
namespace cw {

using TSyncMethod = std::function<void()>;

// Runs the method on the main thread and returns once it has run.
using TSyncDispatcher = std::function<void(const TSyncMethod&)>;

// Declares the calling thread the main thread. By default the thread that started the
// program (the one that ran the engine's static initialisers) is the main thread.
void DeclareMainThread();
bool IsMainThread();

// Installs (or, with an empty function, removes) the program's dispatcher.
void InstallSyncDispatcher(TSyncDispatcher dispatcher);

// On the main thread: runs the method at once. Elsewhere: hands it to the main thread
// and blocks until it has run. An exception thrown by the method reaches the caller.
void SyncCall(const TSyncMethod& method);

// Main thread only: runs every queued call; returns whether any ran.
bool ProcessPendingCalls();

// Main thread only: sleeps until a call is queued or the timeout passes, then runs what
// is queued. Returns whether any call ran.
bool WaitAndProcessPendingCalls(std::chrono::milliseconds timeout);

} // namespace cw

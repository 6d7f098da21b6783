#pragma once

// Lets the Qt GUI thread serve the engine's hand-overs to the main thread.
namespace cw {

// Installs the engine's main-thread waker: whenever a worker hands a call over, the GUI
// thread's event loop is asked to run the waiting calls. The worker blocks until its call
// has run; an exception thrown by the call is rethrown in the worker. Waits of the engine on
// the GUI thread serve the same calls themselves, so a blocked event loop never blocks a
// worker. Needs a QCoreApplication for as long as workers may call; RemoveGuiSyncDispatcher
// before it goes.
void InstallGuiSyncDispatcher();
void RemoveGuiSyncDispatcher();

} // namespace cw

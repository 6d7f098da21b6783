#pragma once

// Hands the engine's blocking calls to the Qt GUI thread.
namespace cw {

// Installs the engine's SyncCall dispatcher: a call made on the GUI thread runs at once;
// from any other thread it is queued to the GUI thread's event loop and the caller waits
// until it has run. An exception thrown by the call is rethrown in the calling thread.
// Needs a QCoreApplication for as long as workers may call.
void InstallGuiSyncDispatcher();

} // namespace cw

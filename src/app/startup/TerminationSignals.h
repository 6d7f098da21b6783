#pragma once

#include <functional>

class QObject;

namespace cw {

// From now on SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl-C in the terminal the
// program was started from, the terminal closing) call onSignal with the signal's number on
// the GUI thread, instead of ending the program where it stands. Call once, from the GUI
// thread; the watch ends with context.
void WatchTerminationSignals(QObject& context, std::function<void(int signal)> onSignal);

} // namespace cw

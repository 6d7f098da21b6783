#pragma once

class QWidget;

namespace cw {

// From now on SIGTERM and SIGINT (a session ending, Ctrl-C in the terminal the program was
// started from) close window as its close button does, on the GUI thread: the settings are
// saved and a running queue is handled as on any close. Call once, from the GUI thread; the
// watch ends with window.
void CloseOnTerminationSignals(QWidget& window);

} // namespace cw

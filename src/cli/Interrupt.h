#pragma once

// Ctrl-C (SIGINT) and SIGTERM: the handler only records the signal; the main thread sees it
// between its waits and stops the conversions in order, so that partial outputs are removed
// instead of being left behind by a killed process.
namespace cw::cli {

void InstallInterruptHandlers();

// The signal received, or 0.
int InterruptSignal();

// The exit status a run ends with after the signal: 128 + its number.
int InterruptExitStatus();

} // namespace cw::cli

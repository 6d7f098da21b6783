#pragma once

#include <string>

namespace cw {

// Message levels, from "say nothing" to "everything"; each matches a numeric level of the
// media libraries' log (quiet -8, panic 0, fatal 8 ... debug 48).
enum TLogLevel : int {
    llQuiet,
    llPanic,
    llFatal,
    llError,
    llWarning,
    llInfo,
    llVerbose,
    llDebug,
};

// (ordinal - 1) * 8.
int LogLevelToNumeric(TLogLevel level);

// The level whose numeric band holds n: 12 gives llFatal, 47 llVerbose, 100 llDebug,
// anything below -8 llQuiet.
TLogLevel NumericToLogLevel(int numeric);

// The numeric level for a level name ("quiet" .. "debug", any letter case) or an integer.
// Throws EConvertError for other text.
int NumericLogLevelFromName(const std::string& name);

} // namespace cw

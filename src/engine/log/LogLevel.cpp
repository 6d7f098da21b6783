/*
 * Converts between TLogLevel and the media libraries' numeric levels, which step by 8 from -8, and
 * turns a level name or integer text into a numeric level.
 */
#include "log/LogLevel.h"

#include "util/ValueText.h"

#include <array>
#include <strings.h>

namespace cw {
namespace {

constexpr std::array<const char*, 8> LevelNames = {"quiet",   "panic", "fatal",   "error",
                                                   "warning", "info",  "verbose", "debug"};

} // namespace

// llQuiet gives -8, llWarning (4) gives 24, llDebug (7) gives 48.
int LogLevelToNumeric(TLogLevel level) {
    return (static_cast<int>(level) - 1) * 8;
}

TLogLevel NumericToLogLevel(int numeric) {
    // -12 / 8 truncates to -1, giving ordinal 0 (llQuiet); 30 gives 3 + 1 = 4 (llWarning).
    int ordinal = numeric / 8 + 1; // division truncates toward zero, as the bands expect
    if (ordinal < 0)
        return llQuiet;
    // 48 and above all give llDebug.
    if (ordinal >= llDebug)
        return llDebug;
    return static_cast<TLogLevel>(ordinal);
}

int NumericLogLevelFromName(const std::string& name) {
    // LevelNames is in enum order, so index i is level i.
    for (size_t i = 0; i < LevelNames.size(); ++i)
        if (strcasecmp(name.c_str(), LevelNames[i]) == 0)
            return LogLevelToNumeric(static_cast<TLogLevel>(i));
    return ParseIntText(name);
}

} // namespace cw

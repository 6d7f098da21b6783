#pragma once

#include "log/LogLevel.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cw {

// Receives one whole log line. Always called on the main thread.
using TLogEvent = std::function<void(const void* sender, uint64_t threadId, TLogLevel level,
                                     const std::string& message)>;

// The log bridge: the one place where the media libraries' log output and the engines' own
// messages are filtered by level, split into lines and handed to OnLog on the main thread.
// Exactly one instance exists (DefaultLogger()).
class TFFLogger {
public:
    // Throws EAssertionFailed when an instance already exists.
    TFFLogger();
    ~TFFLogger();
    TFFLogger(const TFFLogger&) = delete;
    TFFLogger& operator=(const TFFLogger&) = delete;

    TLogLevel LogLevel() const { return LogLevel_; }
    // Also sets the libraries' numeric level when the utility library is bound.
    void SetLogLevel(TLogLevel level);
    // A level name or a numeric level; throws EConvertError for other text.
    void SetLogLevelByName(const std::string& name);

    void SetOnLog(TLogEvent handler);

    // An engine's own one-line message. Delivered when a handler is set and the level is
    // within LogLevel; llVerbose messages pass at every level but llQuiet.
    void Log(const void* sender, TLogLevel level, const std::string& message);

    // Makes the media libraries log through LogCallback (called once avutil is bound).
    void InstallLibraryCallback();

    // The callback handed to av_log_set_callback; runs on any thread.
    static void LogCallback(void* libraryObject, int level, const char* format, va_list args);

private:
    void LibraryMessage(void* libraryObject, int level, const char* format, va_list args);
    std::string TakePendingText(uint64_t threadId);
    void KeepPendingText(uint64_t threadId, std::string text);
    void Deliver(const void* sender, uint64_t threadId, TLogLevel level, const std::string& line);

    std::atomic<TLogLevel> LogLevel_;

    std::mutex HandlerLock;
    TLogEvent OnLog_; // guarded by HandlerLock

    // Unfinished library lines, one per thread that has logged part of a line.
    std::mutex PendingLock;
    std::unordered_map<uint64_t, std::string> PendingText_; // guarded by PendingLock
};

// The single instance, created on first use.
TFFLogger& DefaultLogger();

// Shorthand for DefaultLogger().Log(...).
void Log(const void* sender, TLogLevel level, const std::string& message);

// The id the log bridge reports for the calling thread (the kernel's thread id).
uint64_t CurrentThreadId();

} // namespace cw

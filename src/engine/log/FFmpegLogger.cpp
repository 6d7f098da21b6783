#include "log/FFmpegLogger.h"

#include "loader/AVUtilStubs.h"
#include "loader/MyUtilStubs.h"
#include "util/EngineError.h"
#include "util/SyncCall.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace cw {
namespace {

// Library lines are built in a buffer of this size; longer text is cut at its end.
constexpr size_t LineBufferSize = 2048;

// The libraries' filter: lines with a numeric level above it are dropped before any work.
std::atomic<int> LibraryLogLevel{32};

std::atomic<TFFLogger*> Instance{nullptr};

// Formatting goes through the utility library like every other C-library call of the
// engine; while it is not bound (a library logging before myutil is loaded), the C
// library serves directly so that no message is lost.
int FormatPrefix(char* buffer, size_t size, const char* name, const void* object) {
    if (MyUtilStubs.my_snprintf)
        return MyUtilStubs.my_snprintf(buffer, size, "[%s @ %p]", name, object);
    return std::snprintf(buffer, size, "[%s @ %p]", name, object);
}

int FormatMessage(char* buffer, size_t size, const char* format, va_list args) {
    if (MyUtilStubs.my_vsnprintf)
        return MyUtilStubs.my_vsnprintf(buffer, size, format, args);
    return std::vsnprintf(buffer, size, format, args);
}

// The item name of a library object: its first member points to its AVClass.
const char* ItemName(void* libraryObject) {
    const AVClass* objectClass = *static_cast<const AVClass**>(libraryObject);
    if (objectClass == nullptr || objectClass->item_name == nullptr)
        return nullptr;
    return objectClass->item_name(libraryObject);
}

} // namespace

TFFLogger::TFFLogger() : LogLevel_(NumericToLogLevel(LibraryLogLevel.load())) {
    TFFLogger* expected = nullptr;
    if (!Instance.compare_exchange_strong(expected, this))
        throw EAssertionFailed("Allow creating only one instance of TFFLogger.");
}

TFFLogger::~TFFLogger() {
    TFFLogger* self = this;
    Instance.compare_exchange_strong(self, nullptr);
}

void TFFLogger::SetLogLevel(TLogLevel level) {
    LogLevel_ = level;
    if (AVUtilStubs.av_log_set_level) {
        LibraryLogLevel = LogLevelToNumeric(level);
        AVUtilStubs.av_log_set_level(LibraryLogLevel);
    }
}

void TFFLogger::SetLogLevelByName(const std::string& name) {
    SetLogLevel(NumericToLogLevel(NumericLogLevelFromName(name)));
}

void TFFLogger::SetOnLog(TLogEvent handler) {
    std::lock_guard lock(HandlerLock);
    OnLog_ = std::move(handler);
}

void TFFLogger::Log(const void* sender, TLogLevel level, const std::string& message) {
    TLogLevel current = LogLevel_;
    if (level <= current || (level == llVerbose && current != llQuiet))
        Deliver(sender, CurrentThreadId(), level, message);
}

void TFFLogger::InstallLibraryCallback() {
    if (!AVUtilStubs.av_log_set_callback)
        throw EAssertionFailed("av_log_set_callback is not bound.");
    AVUtilStubs.av_log_set_callback(&TFFLogger::LogCallback);
}

void TFFLogger::LogCallback(void* libraryObject, int level, const char* format, va_list args) {
    if (level > LibraryLogLevel.load())
        return;
    if (TFFLogger* logger = Instance.load())
        logger->LibraryMessage(libraryObject, level, format, args);
}

void TFFLogger::LibraryMessage(void* libraryObject, int level, const char* format, va_list args) {
    uint64_t threadId = CurrentThreadId();
    std::string pending = TakePendingText(threadId);

    char buffer[LineBufferSize] = {};
    const char* name = libraryObject && pending.empty() ? ItemName(libraryObject) : nullptr;
    if (name) {
        FormatPrefix(buffer, sizeof buffer, name, libraryObject);
    } else {
        // A continued line carries no prefix: the prefix stands only at a line's start.
        std::memcpy(buffer, pending.data(), std::min(pending.size(), sizeof buffer - 1));
    }
    size_t used = std::strlen(buffer);
    FormatMessage(buffer + used, sizeof buffer - used, format, args);

    std::string text(buffer);
    bool cut = text.size() == sizeof buffer - 1;
    std::vector<std::string> lines;
    for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n')) {
        lines.push_back(text.substr(0, feed));
        text.erase(0, feed + 1);
    }
    // A message cut at the buffer has lost its end, line feed included; ending the line
    // here keeps the thread's later messages from piling onto a full buffer forever.
    if (cut && !text.empty())
        lines.push_back(std::move(text));
    KeepPendingText(threadId, cut ? std::string() : std::move(text));
    for (const std::string& line : lines)
        Deliver(this, threadId, NumericToLogLevel(level), line);
}

std::string TFFLogger::TakePendingText(uint64_t threadId) {
    std::lock_guard lock(PendingLock);
    auto item = PendingText_.find(threadId);
    if (item == PendingText_.end())
        return {};
    std::string text = std::move(item->second);
    PendingText_.erase(item);
    return text;
}

void TFFLogger::KeepPendingText(uint64_t threadId, std::string text) {
    if (text.empty())
        return; // threads with nothing pending keep no entry, so the map stays small
    std::lock_guard lock(PendingLock);
    PendingText_[threadId] = std::move(text);
}

void TFFLogger::Deliver(const void* sender, uint64_t threadId, TLogLevel level,
                        const std::string& line) {
    TLogEvent handler;
    {
        std::lock_guard lock(HandlerLock);
        handler = OnLog_;
    }
    if (!handler)
        return;
    // The handler runs on the main thread; a worker waits until it has run.
    SyncCall([&] { handler(sender, threadId, level, line); });
}

TFFLogger& DefaultLogger() {
    // Lives until the program's statics are destroyed; after that the library callback
    // finds no instance and drops what it is given.
    static std::mutex creationLock;
    static std::unique_ptr<TFFLogger> owned;
    std::lock_guard lock(creationLock);
    if (TFFLogger* existing = Instance.load())
        return *existing;
    owned = std::make_unique<TFFLogger>();
    return *owned;
}

void Log(const void* sender, TLogLevel level, const std::string& message) {
    DefaultLogger().Log(sender, level, message);
}

uint64_t CurrentThreadId() {
    return static_cast<uint64_t>(::gettid());
}

} // namespace cw

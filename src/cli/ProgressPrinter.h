#pragma once

#include "job/QueueEstimate.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

// Progress and results of a conversion run on standard error. On a terminal the progress
// line is redrawn in place; elsewhere (a pipe, a log file) each report is a plain line.
namespace cw::cli {

// One progress report of a file, as the converter component raises it.
struct rProgressSample {
    int32_t CurrentMs = 0; // output time reached
    int32_t TotalMs = -1;  // expected output length; -1 when unknown
    int32_t Fps = 0;
};

// "name  42%  00:00:12  25 fps  ETA 00:00:15". Without a known length the percentage is
// left out; etaSeconds < 0 shows "ETA --:--:--".
std::string FormatProgressLine(const std::string& name, const rProgressSample& sample,
                               int64_t etaSeconds);

// "hh:mm:ss" of a millisecond count (negative counts as 0).
std::string FormatClock(int64_t milliseconds);

// Thread-safe, although the conversion run calls it from the main thread only.
class TProgressPrinter {
public:
    TProgressPrinter(std::FILE* out, bool terminal, bool quiet);

    // A run of fileCount files; with more than one, progress lines also tell the time the
    // rest of the run will take.
    void BeginRun(size_t fileCount);
    // Names the file of a task index, the run's file number queueFile, before its
    // conversion starts.
    void Begin(int index, const std::string& name, size_t queueFile);
    void Progress(int index, const rProgressSample& sample);
    // The task's file converted, or ended otherwise; before any report of its end.
    void Ended(int index, bool converted);
    // The run's file number queueFile will not be converted.
    void Skipped(size_t queueFile);
    void Converted(int index, const std::string& outputPath);
    // Always printed, also when quiet: "FILE: message".
    void Failed(const std::string& file, const std::string& message);
    // Always printed, also when quiet: "FILE: warning: message".
    void Warned(const std::string& file, const std::string& message);
    // A line of its own, always printed.
    void Message(const std::string& text);

private:
    using TClock = std::chrono::steady_clock;
    struct rTaskState {
        std::string Name;
        size_t QueueFile = 0;
        bool Seen = false;
        TClock::time_point FirstTime;
        int32_t FirstMs = 0;
    };

    int64_t EstimateSecondsLeft(rTaskState& task, const rProgressSample& sample);
    std::string RunTimeLeft();               // with Mutex_ held; empty while unknown
    void ClearOpenLine();                    // with Mutex_ held
    void WriteLine(const std::string& text); // with Mutex_ held

    std::FILE* Out_;
    const bool Terminal_;
    const bool Quiet_;
    std::mutex Mutex_;
    std::map<int, rTaskState> Tasks_; // guarded by Mutex_
    bool LineOpen_ = false;           // guarded: a progress line waits to be redrawn
    TQueueEstimate Run_;              // guarded
    size_t RunFiles_ = 0;             // guarded
};

} // namespace cw::cli

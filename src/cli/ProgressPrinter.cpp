/*
 * Prints the progress of a conversion run and keeps both per-file and whole-run time estimates.
 * Each public method locks Mutex_, and the private helpers assume it is already held. Tasks_ maps
 * a task index to its name, its queue position and its first progress sample; Run_ receives each
 * start, progress, finish or drop so it can estimate the run. On a terminal the progress line is
 * rewritten in place and cleared before any other line; elsewhere each sample is a line of its
 * own. Quiet mode hides progress and converted lines but not messages, and Begin must precede
 * Progress for an index.
 */
#include "cli/ProgressPrinter.h"

#include <cinttypes>
#include <ctime>

namespace cw::cli {

std::string FormatClock(int64_t milliseconds) {
    // Negative values print as 00:00:00 and hours are not wrapped: 3 723 000 ms gives "01:02:03",
    // 360 000 000 ms gives "100:00:00".
    const int64_t seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    return text;
}

std::string FormatProgressLine(const std::string& name, const rProgressSample& sample,
                               int64_t etaSeconds) {
    std::string line = name + "  ";
    if (sample.TotalMs > 0) {
        // Widened to 64 bits before the multiplication and clamped to 0..100: 45 000 of 60 000 ms
        // gives 75%. Without a known total no percentage is shown.
        int64_t percent = int64_t(sample.CurrentMs) * 100 / sample.TotalMs;
        percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
        line += std::to_string(percent) + "%  ";
    }
    line += FormatClock(sample.CurrentMs) + "  ";
    if (sample.Fps >= 0) // audio-only jobs have no frame rate
        line += std::to_string(sample.Fps) + " fps  ";
    line += "ETA ";
    // A negative estimate means unknown and prints a placeholder.
    line += etaSeconds < 0 ? "--:--:--" : FormatClock(etaSeconds * 1000);
    return line;
}

TProgressPrinter::TProgressPrinter(std::FILE* out, bool terminal, bool quiet)
    : Out_(out), Terminal_(terminal), Quiet_(quiet) {
}

void TProgressPrinter::BeginRun(size_t fileCount) {
    std::lock_guard lock(Mutex_);
    RunFiles_ = fileCount;
    // Lengths are learnt from each file's progress: the files are not probed beforehand.
    Run_.Begin(std::vector<int64_t>(fileCount, -1), TQueueEstimate::TClock::now());
}

void TProgressPrinter::Begin(int index, const std::string& name, size_t queueFile) {
    std::lock_guard lock(Mutex_);
    // A reused index starts its estimate afresh, since Seen is reset.
    Tasks_[index] = rTaskState{
        .Name = name, .QueueFile = queueFile, .Seen = false, .FirstTime = {}, .FirstMs = 0};
}

void TProgressPrinter::Ended(int index, bool converted) {
    std::lock_guard lock(Mutex_);
    // QueueFile maps the task back to its position in Run_.
    const size_t file = Tasks_[index].QueueFile;
    if (converted)
        Run_.Finished(file, TQueueEstimate::TClock::now());
    else
        Run_.Dropped(file, TQueueEstimate::TClock::now());
}

void TProgressPrinter::Skipped(size_t queueFile) {
    std::lock_guard lock(Mutex_);
    Run_.Dropped(queueFile, TQueueEstimate::TClock::now());
}

std::string TProgressPrinter::RunTimeLeft() {
    // No run estimate for a single file, and none until Run_ can give one.
    if (RunFiles_ < 2)
        return {};
    const auto left = Run_.TimeLeft(TQueueEstimate::TClock::now());
    if (!left)
        return {};
    const std::time_t finish =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + *left);
    std::tm local{};
    localtime_r(&finish, &local);
    return "  all files: " + QueueTimeText(*left, local);
}

// The rate so far, measured from the task's first report (its set-up time is not work
// done), projected onto what is left. Unknown until some output time has passed.
int64_t TProgressPrinter::EstimateSecondsLeft(rTaskState& task, const rProgressSample& sample) {
    const TClock::time_point now = TClock::now();
    // The first report only fixes the starting point, so its doneMs is 0 and the result is -1.
    // Example: first at 10 000 ms, then 20 000 of 60 000 ms after 5 s gives 5 × 40 000 / 10 000 =
    // 20 s.
    if (!task.Seen) {
        task.Seen = true;
        task.FirstTime = now;
        task.FirstMs = sample.CurrentMs;
    }
    const int64_t doneMs = int64_t(sample.CurrentMs) - task.FirstMs;
    const int64_t leftMs = int64_t(sample.TotalMs) - sample.CurrentMs;
    if (sample.TotalMs <= 0 || doneMs <= 0 || leftMs < 0)
        return -1;
    const double elapsed = std::chrono::duration<double>(now - task.FirstTime).count();
    // Adding 0.5 before truncating rounds to the nearest second.
    return static_cast<int64_t>(elapsed * double(leftMs) / double(doneMs) + 0.5);
}

void TProgressPrinter::Progress(int index, const rProgressSample& sample) {
    std::lock_guard lock(Mutex_);
    rTaskState& task = Tasks_[index];
    const int64_t eta = EstimateSecondsLeft(task, sample);
    // Run_ is fed even in quiet mode, so its estimate stays current.
    Run_.Progress(task.QueueFile, sample.CurrentMs, sample.TotalMs, TQueueEstimate::TClock::now());
    if (Quiet_)
        return;
    const std::string line = FormatProgressLine(task.Name, sample, eta) + RunTimeLeft();
    if (Terminal_) {
        // \r returns to the line's start and ESC[K erases the rest, so a shorter line leaves no
        // trace; with no newline, LineOpen_ records that the line is still open.
        std::fprintf(Out_, "\r%s\x1b[K", line.c_str());
        LineOpen_ = true;
    } else {
        std::fprintf(Out_, "%s\n", line.c_str());
    }
    std::fflush(Out_);
}

void TProgressPrinter::Converted(int index, const std::string& outputPath) {
    std::lock_guard lock(Mutex_);
    if (!Quiet_)
        WriteLine(Tasks_[index].Name + " -> " + outputPath);
}

void TProgressPrinter::Failed(const std::string& file, const std::string& message) {
    // Failed and Warned take no lock themselves; Message does.
    Message(file + ": " + message);
}

void TProgressPrinter::Warned(const std::string& file, const std::string& message) {
    Message(file + ": warning: " + message);
}

void TProgressPrinter::Message(const std::string& text) {
    std::lock_guard lock(Mutex_);
    WriteLine(text);
}

void TProgressPrinter::ClearOpenLine() {
    // Without this, a message would be appended to the open progress text.
    if (LineOpen_)
        std::fputs("\r\x1b[K", Out_);
    LineOpen_ = false;
}

void TProgressPrinter::WriteLine(const std::string& text) {
    ClearOpenLine();
    std::fprintf(Out_, "%s\n", text.c_str());
    std::fflush(Out_);
}

} // namespace cw::cli

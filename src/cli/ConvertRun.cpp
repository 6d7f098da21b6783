#include "cli/ConvertRun.h"

#include "cli/Interrupt.h"
#include "converter/FFmpegTask.h"
#include "job/JobBuilder.h"
#include "job/JobText.h"
#include "job/QueueRunner.h"
#include "util/SyncCall.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <vector>

namespace cw::cli {

namespace {

namespace fs = std::filesystem;

// How often the main thread looks for an interrupt while it waits for the queue's reports.
constexpr std::chrono::milliseconds kInterruptPoll{50};

// The engine names the file it was given (its absolute name) at the start of most messages;
// the printer names the file as the user gave it, so the engine's name goes.
std::string WithoutFileName(const std::string& message, const std::string& path) {
    const std::string prefix = path + ": ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

// The files of the command line as one queue, converted by the queue runner, as the window's
// list is: one row per file, in the order given, up to --jobs of them at once. Lives on the
// main thread; the runner's reports reach it there.
class TCliQueue {
public:
    TCliQueue(const rCliOptions& options, TProgressPrinter& printer);
    // Converts every file, or stops at an interrupt. True when every file converted.
    bool Run(const rJobChoice& choice, int concurrency);
    // Some file converted with a warning: its output lacks some of what was asked.
    bool AnyWarned() const { return AnyWarned_; }

private:
    void Started(uint64_t id);
    void Ended(uint64_t id);
    void Report(int file, const rQueueRow& row);

    TProgressPrinter& Printer_;
    TQueueModel Rows_;
    TQueueRunner Runner_{Rows_};
    std::vector<std::string> Names_; // each file's name as the user gave it, by position
    std::set<int> Started_;          // files the printer was told of
    bool Ended_ = false;
    bool AnyFailed_ = false;
    bool AnyWarned_ = false;
};

// The engine gets absolute names: a relative name such as "a:b.mkv" would otherwise be
// read as a URL of the protocol "a".
std::string AbsoluteName(const std::string& name) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(name), error);
    return error ? name : absolute.string();
}

TCliQueue::TCliQueue(const rCliOptions& options, TProgressPrinter& printer) : Printer_(printer) {
    std::vector<rQueueRow> rows;
    for (const std::string& name : options.Files) {
        rQueueRow& row = rows.emplace_back();
        row.Record = options.Tags;
        row.Record.FileName = AbsoluteName(name);
        Names_.push_back(name);
    }
    Rows_.Append(std::move(rows));
    rQueueEvents events;
    events.FileStarted = [this](uint64_t id) { Started(id); };
    events.FileProgressed = [this](uint64_t id, const rSlotProgress& progress) {
        Printer_.Progress(Rows_.Find(id), {progress.CurrentMs, progress.TotalMs, progress.Fps});
    };
    events.FileEnded = [this](uint64_t id) { Ended(id); };
    events.RunEnded = [this](const rRunSummary&) { Ended_ = true; };
    Runner_.SetEvents(std::move(events));
}

void TCliQueue::Started(uint64_t id) {
    const int file = Rows_.Find(id);
    Started_.insert(file);
    Printer_.Begin(file, Names_[size_t(file)], size_t(file));
}

void TCliQueue::Ended(uint64_t id) {
    const int file = Rows_.Find(id);
    const rQueueRow& row = *Rows_.Row(id);
    // A conversion that wrote nothing is not a converted file.
    std::error_code error;
    const bool converted = IsConverted(row.Status) &&
                           fs::file_size(fs::path(row.OutputPath), error) > 0 && !error;
    if (!Started_.contains(file))
        Printer_.Skipped(size_t(file)); // its job could not even be built
    else
        Printer_.Ended(file, converted);
    if (converted) {
        Printer_.Converted(file, row.OutputPath);
        if (row.Status == TFileStatus::fsWarned) {
            Printer_.Warned(Names_[size_t(file)], row.Message);
            AnyWarned_ = true;
        }
        return;
    }
    if (row.Status == TFileStatus::fsStopped && InterruptSignal() != 0)
        return; // the interrupt is reported once, for all of them
    Report(file, row);
}

void TCliQueue::Report(int file, const rQueueRow& row) {
    const std::string& name = Names_[size_t(file)];
    if (!row.Message.empty())
        Printer_.Failed(name, WithoutFileName(row.Message, row.Record.FileName));
    else if (row.Status == TFileStatus::fsStopped)
        Printer_.Failed(name, "conversion stopped before its end");
    else
        Printer_.Failed(name, "nothing was converted (no stream could be written)");
    AnyFailed_ = true;
}

bool TCliQueue::Run(const rJobChoice& choice, int concurrency) {
    Printer_.BeginRun(Names_.size());
    if (InterruptSignal() != 0 || !Runner_.Start(choice, concurrency))
        return false;
    // The runner's reports and the workers' hand-overs (log lines) are served while waiting.
    bool stopping = false;
    while (!Ended_) {
        if (InterruptSignal() != 0 && !stopping) {
            Runner_.Stop();
            stopping = true;
        }
        WaitAndProcessPendingCalls(kInterruptPoll);
    }
    return !AnyFailed_;
}

rJobChoice MakeChoice(const rCliOptions& options, const std::string& outputFolder) {
    rJobChoice choice;
    choice.FormatIndex = options.FormatIndex;
    choice.PresetIndex = options.PresetIndex;
    if (!options.Pattern.empty())
        choice.Naming.Pattern = options.Pattern;
    SelectFormat(options.FormatIndex, choice.Naming);
    choice.Naming.OutputFolder = outputFolder;
    choice.DefaultFolder = outputFolder;
    choice.AmrNbEncoderAvailable = AmrNbEncoderAvailable();
    choice.ExtraInputOptions = options.InputOptionLines;
    choice.ExtraOutputOptions = options.OutputOptionLines;
    return choice;
}

// The converter drops option names nobody knows without a word, which is right for a program
// that built its options itself; a name the user typed is another matter.
void WarnOfUnknownOptions(const rCliOptions& options, TProgressPrinter& printer) {
    TFFmpeg names;
    names.Reset();
    for (const std::string* lines : {&options.OutputOptionLines, &options.InputOptionLines})
        for (const TOptionLine& line : SplitOptionLines(*lines))
            if (!names.IsKnownOption(line.Name))
                printer.Message("clipwright-cli: warning: option '" + line.Name +
                                "' is not known; it was ignored");
}

} // namespace

void DescribeJobs(const rCliOptions& options, const std::string& outputFolder, FILE* out) {
    const rJobChoice choice = MakeChoice(options, outputFolder);
    for (const std::string& name : options.Files) {
        rInputStreamInfo info = options.Tags;
        info.FileName = AbsoluteName(name);
        rConversionJob job = BuildJob(info, choice);
        // The name the output would be created under if it started now.
        job.OutputPath = FirstFreeName(job.OutputPath);
        const std::string text = DescribeJob(name, job);
        std::fputs(text.c_str(), out);
    }
}

int ConvertFiles(const rCliOptions& options, const std::string& outputFolder,
                 TProgressPrinter& printer) {
    WarnOfUnknownOptions(options, printer);
    TCliQueue queue(options, printer);
    const bool allConverted = queue.Run(MakeChoice(options, outputFolder), options.Jobs);
    if (InterruptSignal() != 0) {
        printer.Message("clipwright-cli: interrupted; unfinished outputs were removed");
        return InterruptExitStatus();
    }
    if (!allConverted)
        return 1;
    return queue.AnyWarned() ? 3 : 0;
}

} // namespace cw::cli

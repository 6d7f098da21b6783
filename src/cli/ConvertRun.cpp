#include "cli/ConvertRun.h"

#include "cli/Interrupt.h"
#include "converter/Ravelin.h"
#include "job/JobBuilder.h"
#include "job/JobText.h"
#include "util/SyncCall.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <span>
#include <vector>

namespace cw::cli {

namespace {

namespace fs = std::filesystem;

enum class TOutcome { Pending, Converted, Failed, Stopped };

// The engine names the file it was given (its absolute name) at the start of most messages;
// the printer names the file as the user gave it, so the engine's name goes.
std::string WithoutFileName(const std::string& message, const std::string& path) {
    const std::string prefix = path + ": ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

// One file of a batch. Written by the main thread while the batch is built, then by the
// terminate handler (on the component's notification thread) under TBatch::Mutex.
struct rTaskFile {
    std::string Input; // as the user gave it
    std::string Path;  // as the engine was given it
    TOutcome Outcome = TOutcome::Pending;
};

// The files of one Start of the component. Inputs and outputs of a batch are open at the
// same time, so batches stay small instead of holding every file of a long list open.
class TBatch {
public:
    TBatch(TCustomRavelin& ravelin, TProgressPrinter& printer)
        : Ravelin_(ravelin), Printer_(printer) {}

    // Builds the job of one file and hands it to the component.
    // file.FileName is the name as the user gave it (used in messages), path the one opened.
    // queueFile is the file's number in the whole run.
    void Add(const rInputStreamInfo& file, const std::string& path, const rJobChoice& choice,
             size_t queueFile);
    // Runs the batch to its end or to an interrupt; then no thread of it is left. True when
    // every file converted. What failed or stopped conversions wrote is gone by then: the
    // component removes it.
    bool Run(int concurrency);

private:
    void OnTerminate(int32_t index, bool finished, bool failed, const std::string& message);
    static bool SettleFile(rTaskFile& file, bool finished, bool failed, const std::string& output);
    void FailNow(const std::string& input, size_t queueFile, const std::string& message);

    TCustomRavelin& Ravelin_;
    TProgressPrinter& Printer_;
    std::mutex Mutex_;
    std::vector<rTaskFile> Tasks_; // guarded once Run has started: by task index
    bool AnyFailed_ = false;       // guarded
    std::atomic<bool> AllEnded_{false};
};

// A file that never became a task.
void TBatch::FailNow(const std::string& input, size_t queueFile, const std::string& message) {
    Printer_.Skipped(queueFile);
    Printer_.Failed(input, message);
    std::lock_guard lock(Mutex_);
    AnyFailed_ = true;
}

void TBatch::Add(const rInputStreamInfo& shown, const std::string& path, const rJobChoice& choice,
                 size_t queueFile) {
    rInputStreamInfo info = shown;
    info.FileName = path;
    rConversionJob job = BuildJob(info, choice);
    std::error_code error;
    fs::create_directories(fs::path(job.OutputFolder), error);
    if (error) {
        FailNow(shown.FileName, queueFile,
                "cannot create output folder " + job.OutputFolder + ": " + error.message());
        return;
    }
    const int index = Ravelin_.AddInput(info.FileName, job.Input);
    if (index < 0) {
        FailNow(shown.FileName, queueFile, WithoutFileName(Ravelin_.LastErrMsg(), path));
        return;
    }
    Tasks_.resize(std::max<size_t>(Tasks_.size(), size_t(index) + 1));
    rTaskFile& file = Tasks_[index];
    file = {shown.FileName, path};
    Printer_.Begin(index, shown.FileName, queueFile);
    if (!Ravelin_.AddOutput(index, job.OutputPath, job.Output)) {
        // The task stays in the list without an output; its start will fail, and that
        // event is not reported a second time.
        Printer_.Failed(shown.FileName, WithoutFileName(Ravelin_.LastErrMsg(), path));
        file.Outcome = TOutcome::Failed;
        AnyFailed_ = true;
    }
}

// Returns whether the file's end is a failure the user must hear of.
bool TBatch::SettleFile(rTaskFile& file, bool finished, bool failed, const std::string& output) {
    if (file.Outcome != TOutcome::Pending)
        return false; // already reported when it was added
    if (failed) {
        file.Outcome = TOutcome::Failed;
        return true;
    }
    if (!finished) {
        file.Outcome = TOutcome::Stopped;
        return InterruptSignal() == 0;
    }
    // A conversion that wrote nothing is not a converted file.
    std::error_code error;
    if (fs::file_size(fs::path(output), error) == 0 || error) {
        file.Outcome = TOutcome::Failed;
        return true;
    }
    file.Outcome = TOutcome::Converted;
    return false;
}

void TBatch::OnTerminate(int32_t index, bool finished, bool failed, const std::string& message) {
    if (index < 0) {
        AllEnded_ = true;
        return;
    }
    std::unique_lock lock(Mutex_);
    if (size_t(index) >= Tasks_.size())
        return;
    rTaskFile& file = Tasks_[index];
    // The name the task claimed as it started: a name taken meanwhile moved on to a free one.
    const std::vector<TOutputClaim>& claims = Ravelin_.Task(index).OutputClaims();
    const std::string output = claims.empty() ? std::string() : claims.front().FileName;
    const bool report = SettleFile(file, finished, failed, output);
    const TOutcome outcome = file.Outcome;
    const rTaskFile shown = file;
    AnyFailed_ = AnyFailed_ || outcome == TOutcome::Failed;
    lock.unlock();
    Printer_.Ended(index, outcome == TOutcome::Converted);
    if (outcome == TOutcome::Converted)
        Printer_.Converted(index, output);
    else if (report)
        Printer_.Failed(shown.Input, !message.empty() ? WithoutFileName(message, shown.Path)
                                     : outcome == TOutcome::Stopped
                                         ? "conversion stopped before its end"
                                         : "nothing was converted (no stream could be written)");
}

bool TBatch::Run(int concurrency) {
    if (Ravelin_.TaskCount() > 0 && InterruptSignal() == 0) {
        Ravelin_.SetOnTerminate(
            [this](int32_t index, bool finished, bool failed, const std::string& message) {
                OnTerminate(index, finished, failed, message);
            });
        Ravelin_.SetOnProgress([this](int32_t index, int32_t, int32_t fps, int32_t current, float,
                                      float, int64_t, int32_t total) {
            Printer_.Progress(index, {current, total, fps});
        });
        Ravelin_.Start(std::max(concurrency, 1));
        // Calls handed to the main thread (log lines) are run while waiting.
        bool stopped = false;
        while (!AllEnded_) {
            if (InterruptSignal() != 0 && !stopped) {
                Ravelin_.Stop(true);
                stopped = true;
            }
            WaitAndProcessPendingCalls(std::chrono::milliseconds(50));
        }
    }
    // Frees the tasks and closes every file; the handlers above are not called afterwards.
    Ravelin_.ClearTasks();
    Ravelin_.SetOnTerminate({});
    Ravelin_.SetOnProgress({});
    std::lock_guard lock(Mutex_);
    return !AnyFailed_;
}

// The engine gets absolute names: a relative name such as "a:b.mkv" would otherwise be
// read as a URL of the protocol "a".
std::string AbsoluteName(const std::string& name) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(name), error);
    return error ? name : absolute.string();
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
    const rJobChoice choice = MakeChoice(options, outputFolder);
    const size_t batchSize = std::max<size_t>(8, size_t(std::max(options.Jobs, 1)) * 2);
    std::span<const std::string> files(options.Files);
    bool allConverted = true;
    TRavelin ravelin;
    // The names were free when the jobs were built; one taken since is never overwritten.
    ravelin.SetKeepExistingFiles(true);
    printer.BeginRun(files.size());
    size_t queueFile = 0;
    while (!files.empty() && InterruptSignal() == 0) {
        const size_t count = std::min(batchSize, files.size());
        TBatch batch(ravelin, printer);
        for (const std::string& name : files.first(count)) {
            if (InterruptSignal() != 0)
                break;
            rInputStreamInfo info = options.Tags;
            info.FileName = name;
            batch.Add(info, AbsoluteName(name), choice, queueFile++);
        }
        allConverted = batch.Run(options.Jobs) && allConverted;
        files = files.subspan(count);
    }
    if (InterruptSignal() != 0) {
        printer.Message("clipwright-cli: interrupted; unfinished outputs were removed");
        return InterruptExitStatus();
    }
    return allConverted ? 0 : 1;
}

} // namespace cw::cli

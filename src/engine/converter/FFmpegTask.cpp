// The task's control: running it once, stopping, pausing, and the threads that do so.
#include "converter/FFmpegTask.h"

#include "log/FFmpegLogger.h"
#include "unicode/LibFileName.h"

#include <algorithm>
#include <filesystem>

namespace cw {
namespace {

// The files behind the library names of the formats, skipping those that write no file.
std::vector<std::filesystem::path> FilesOf(const std::vector<AVFormatContext*>& contexts) {
    std::vector<std::filesystem::path> files;
    for (const AVFormatContext* context : contexts)
        if (context != nullptr && !(context->oformat->flags & AVFMT_NOFILE))
            files.push_back(FromLibFileName(context->url));
    return files;
}

std::vector<std::filesystem::path> FilesOf(const std::vector<TInFile>& inputs) {
    std::vector<std::filesystem::path> files;
    for (const TInFile& input : inputs)
        if (input.Context != nullptr && input.Context->url != nullptr)
            files.push_back(FromLibFileName(input.Context->url));
    return files;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// Removes what a stopped run wrote: the user never got that output complete. A name that
// is also one of the inputs is never touched.
void RemovePartialOutputs(const std::vector<std::filesystem::path>& outputs,
                          const std::vector<std::filesystem::path>& inputs) {
    for (const std::filesystem::path& output : outputs) {
        const bool isInput = std::any_of(inputs.begin(), inputs.end(), [&](const auto& input) {
            return SameFile(output, input);
        });
        std::error_code error;
        if (!isInput && std::filesystem::is_regular_file(output, error))
            std::filesystem::remove(output, error);
    }
}

} // namespace

// The worker thread of a running task: the whole conversion, then the termination.
class TFFmpeg::TConvertThread : public TEngineThread {
public:
    TConvertThread(TFFmpeg& task, TConvertPriority priority)
        : TEngineThread([&task] { task.RunTask(); }, priority) {}
};

// Waits until a stopping task's worker has stopped converting.
class TFFmpeg::TWaitThread : public TEngineThread {
public:
    explicit TWaitThread(TFFmpeg& task) : TEngineThread([&task] { task.WaitForWorkerRelease(); }) {}
};

// Announces the termination of a task that never ran.
class TFFmpeg::TDoTerminateThread : public TEngineThread {
public:
    explicit TDoTerminateThread(TFFmpeg& task)
        : TEngineThread([&task] { task.NotifyTerminated(); }) {}
};

TFFmpeg::TFFmpeg() = default;

TFFmpeg::~TFFmpeg() {
    Halt();
    // A task that never ran still holds its files; its output, created empty when it was
    // added, is removed with them.
    ReleaseFiles();
}

void TFFmpeg::ReleaseFiles() {
    Probe_.Close();
    CloseAll();
}

bool TFFmpeg::Start(bool threaded, TConvertPriority priority) {
    std::unique_lock lock(ControlMutex_);
    if (State_ != TState::Idle)
        return false;
    State_ = TState::Running;
    const char* failure = OutputFiles().empty()  ? "At least one output file must be specified"
                          : InputFiles().empty() ? "At least one input file must be specified"
                                                 : nullptr;
    if (failure != nullptr) {
        lock.unlock();
        FailStart(failure);
        return true;
    }
    if (!threaded) {
        lock.unlock();
        TCustomFFmpeg::Resume(); // a pause has no meaning without a worker to halt
        RunTask();
        return true;
    }
    WorkerActive_ = true;
    // Created under the lock: the worker's own end (NotifyTerminated) takes it too, so it
    // cannot overtake this assignment.
    Worker_ = std::make_unique<TConvertThread>(*this, priority);
    return true;
}

void TFFmpeg::FailStart(const std::string& message) {
    ReleaseFiles();
    Log(this, llQuiet, message);
    Finished_ = false;
    Failed_ = true;
    FailureMessage_ = message;
    NotifyTerminated();
}

void TFFmpeg::RunTask() {
    // The run closes the files when it ends, so the probe lets go of the input now.
    Probe_.Close();
    const std::vector<std::filesystem::path> outputs = FilesOf(OutputFiles());
    const std::vector<std::filesystem::path> inputs = FilesOf(InputFiles());
    Run(); // a failed run removes its output itself
    if (!Finished() && !Failed())
        RemovePartialOutputs(outputs, inputs);
    NotifyTerminated();
}

void TFFmpeg::NotifyTerminated() {
    {
        std::lock_guard lock(ControlMutex_);
        State_ = TState::Terminated;
        WorkerActive_ = false;
    }
    WorkerReleased_.notify_all();
    if (const TTerminateNotify& notify = TerminateNotify())
        notify(*this);
}

void TFFmpeg::WaitForWorkerRelease() {
    std::unique_lock lock(ControlMutex_);
    WorkerReleased_.wait(lock, [this] { return !WorkerActive_; });
}

void TFFmpeg::Stop(bool wait) {
    std::unique_lock lock(ControlMutex_);
    if (State_ == TState::Running) {
        lock.unlock();
        RequestStop(wait);
        return;
    }
    if (State_ == TState::Terminated)
        return;
    // Terminated from here on, so that a start racing with this stop is refused.
    State_ = TState::Terminated;
    ReleaseFiles(); // the output, still empty, goes with them
    if (wait) {
        // Announced on the caller's thread: a thread of its own would need the component's
        // lock, which a caller inside a progress handler holds while it waits here.
        lock.unlock();
        NotifyTerminated();
        return;
    }
    TerminateThread_ = std::make_unique<TDoTerminateThread>(*this);
}

void TFFmpeg::RequestStop(bool wait) {
    TCustomFFmpeg::RequestStop();
    TCustomFFmpeg::Resume(); // a halted worker goes on so that it sees the request
    {
        std::lock_guard lock(ControlMutex_);
        if (!wait || !WorkerActive_ || (Worker_ && Worker_->IsCurrent()))
            return;
    }
    TWaitThread waiter(*this);
    waiter.Join();
}

void TFFmpeg::Pause() {
    std::lock_guard lock(ControlMutex_);
    if (State_ == TState::Terminated || (State_ == TState::Running && !WorkerActive_))
        return;
    TCustomFFmpeg::Pause();
}

void TFFmpeg::Resume() {
    TCustomFFmpeg::Resume();
}

bool TFFmpeg::Running() const {
    std::lock_guard lock(ControlMutex_);
    return State_ == TState::Running;
}

bool TFFmpeg::Terminated() const {
    std::lock_guard lock(ControlMutex_);
    return State_ == TState::Terminated;
}

void TFFmpeg::Halt() {
    RequestStop(true);
    std::unique_ptr<TConvertThread> worker;
    std::unique_ptr<TDoTerminateThread> terminate;
    {
        std::lock_guard lock(ControlMutex_);
        worker = std::move(Worker_);
        terminate = std::move(TerminateThread_);
    }
    if (worker)
        worker->Join();
    if (terminate)
        terminate->Join();
}

} // namespace cw

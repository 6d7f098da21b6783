// The task's control: running it once, stopping, pausing, and its worker thread.
#include "converter/FFmpegTask.h"

#include "log/FFmpegLogger.h"
#include "util/SyncCall.h"

namespace cw {

TFFmpeg::TFFmpeg() = default;

TFFmpeg::~TFFmpeg() {
    Halt();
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
    Worker_ = std::make_unique<TEngineThread>([this] { RunTask(); }, priority);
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
    Run();
    // A stopped run wrote its trailer, but the user never got that output complete.
    RemoveUnfinishedOutputs();
    NotifyTerminated();
}

void TFFmpeg::NotifyTerminated() {
    {
        std::lock_guard lock(ControlMutex_);
        State_ = TState::Terminated;
        WorkerActive_ = false;
    }
    WakeWaiters();
    if (const TTerminateNotify& notify = TerminateNotify())
        notify(*this);
}

bool TFFmpeg::WorkerReleased() const {
    std::lock_guard lock(ControlMutex_);
    return !WorkerActive_;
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
    lock.unlock();
    ReleaseFiles();
    // The component hands the event on to its own notification thread, so announcing it
    // here returns at once either way.
    NotifyTerminated();
}

void TFFmpeg::RequestStop(bool wait) {
    TCustomFFmpeg::RequestStop();
    TCustomFFmpeg::Resume(); // a halted worker goes on so that it sees the request
    {
        std::lock_guard lock(ControlMutex_);
        if (!wait || !WorkerActive_ || (Worker_ && Worker_->IsCurrent()))
            return;
    }
    WaitUntil([this] { return WorkerReleased(); });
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
    std::unique_ptr<TEngineThread> worker;
    {
        std::lock_guard lock(ControlMutex_);
        worker = std::move(Worker_);
    }
    if (worker)
        worker->Join();
}

} // namespace cw

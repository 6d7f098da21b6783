#include "job/ConversionSlot.h"

#include "converter/Ravelin.h"
#include "transcoder/OutputTemporary.h"
#include "util/SyncCall.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace cw {

namespace {

namespace fs = std::filesystem;

// How long letting go of a slot waits for a thread still opening its input (a hung network
// folder may never answer) before leaving it to finish on its own.
constexpr std::chrono::seconds kAbandonOpeningAfter{2};

// How the converter's one task ended, as its terminate event told.
struct rTaskEnd {
    bool Finished = false;
    bool Failed = false;
    std::string Message;
};

} // namespace

// What the owner and the slot's thread share. Kept alive by both, so that a thread left to
// finish on its own touches nothing that has been freed.
struct rSlotShared {
    std::mutex Lock;
    std::condition_variable Changed; // signalled on every change below
    // Every field is guarded by Lock.
    rSlotEvents Events;              // emptied when the owner lets go
    bool Opening = true;             // the input and output are still being opened
    bool StopAsked = false;          // the owner asked for a stop
    bool PauseAsked = false;         // the owner's latest wish
    bool ConversionEnded = false;    // the converter has raised its final event
    std::optional<rTaskEnd> TaskEnd; // the task's own end, once told
    bool ThreadDone = false;         // Ended has been reported; the thread only returns now

    template <typename TEvent> TEvent Handler(TEvent rSlotEvents::*event) {
        std::lock_guard lock(Lock);
        return Events.*event;
    }
};

namespace {

// The name the task's output was given once finished (a name taken meanwhile moves on to a
// free one); empty until then.
std::string OutputName(const TFFmpeg& task) {
    const std::vector<TOutputClaim>& claims = task.OutputClaims();
    return claims.empty() || !claims.front().Named() ? std::string() : claims.front().FileName;
}

// Creates the output folder, opens the input and adds the output: the slow part, which may
// wait on a disk or a network. The reason it failed, or none.
std::optional<std::string> OpenJob(TRavelin& ravelin, rConversionJob& job) {
    std::error_code error;
    fs::create_directories(fs::path(job.OutputFolder), error);
    if (error)
        return "Cannot create the output folder " + job.OutputFolder + ": " + error.message();
    // What a killed run of ours left there (a live run's file is locked and stays).
    RemoveStaleOutputTemporaries(job.OutputFolder);
    const int index = ravelin.AddInput(job.Input.FileName, job.Input);
    if (index < 0)
        return ravelin.LastErrMsg();
    if (!ravelin.AddOutput(index, job.OutputPath, job.Output))
        return ravelin.LastErrMsg();
    return std::nullopt;
}

void Listen(TRavelin& ravelin, rSlotShared& shared) {
    ravelin.SetOnTerminate(
        [&shared](int32_t index, bool finished, bool failed, const std::string& message) {
            std::lock_guard lock(shared.Lock);
            if (index >= 0)
                shared.TaskEnd = rTaskEnd{finished, failed, message};
            else
                shared.ConversionEnded = true;
            shared.Changed.notify_all();
        });
    // Raised on the task's worker, the thread that creates the output: its name is read there.
    TFFmpeg& task = ravelin.Task(0);
    ravelin.SetOnProgress([&shared, &task](int32_t, int32_t, int32_t fps, int32_t currentMs, float,
                                           float, int64_t, int32_t totalMs) {
        if (auto handler = shared.Handler(&rSlotEvents::Progressed))
            handler({currentMs, totalMs, fps, OutputName(task)});
    });
}

// Passes the owner's pause, resume and stop on to the running converter until it has ended.
void FollowOwner(TRavelin& ravelin, rSlotShared& shared, bool paused) {
    std::unique_lock lock(shared.Lock);
    bool stopped = false;
    for (;;) {
        shared.Changed.wait(lock, [&] {
            return shared.ConversionEnded || (shared.StopAsked && !stopped) ||
                   shared.PauseAsked != paused;
        });
        if (shared.ConversionEnded)
            return;
        const bool stop = shared.StopAsked && !stopped; // decided under the lock
        lock.unlock();
        if (stop) {
            stopped = true;
            ravelin.Stop(true); // also wakes a paused task
        } else {
            paused = !paused;
            paused ? ravelin.Pause() : ravelin.Resume();
        }
        lock.lock();
    }
}

rSlotEnd Convert(rSlotShared& shared, rConversionJob& job) {
    // Declared first, destroyed last: the converter's own threads are joined before the end
    // is reported.
    TRavelin ravelin;
    ravelin.SetKeepExistingFiles(true);
    ravelin.SetThreadPriority(tpNormal);
    const std::optional<std::string> refusal = OpenJob(ravelin, job);
    bool paused;
    {
        std::lock_guard lock(shared.Lock);
        shared.Opening = false;
        if (shared.StopAsked)
            return {TSlotOutcome::soStopped, {}, {}};
        if (refusal)
            return {TSlotOutcome::soFailed, *refusal, {}};
        paused = shared.PauseAsked;
    }
    Listen(ravelin, shared);
    if (paused)
        ravelin.Pause(); // the task starts halted
    ravelin.Start(1);
    FollowOwner(ravelin, shared, paused);

    std::lock_guard lock(shared.Lock);
    const rTaskEnd end = shared.TaskEnd.value_or(rTaskEnd{});
    if (end.Finished)
        return {TSlotOutcome::soFinished, ravelin.Task(0).OutputWarning(),
                OutputName(ravelin.Task(0))};
    if (end.Failed)
        return {TSlotOutcome::soFailed, end.Message, {}};
    return {TSlotOutcome::soStopped, {}, {}};
}

void RunSlot(const std::shared_ptr<rSlotShared>& shared, rConversionJob job) {
    const rSlotEnd end = Convert(*shared, job);
    if (end.Outcome == TSlotOutcome::soFinished)
        if (auto finished = shared->Handler(&rSlotEvents::Finished))
            finished();
    const auto ended = shared->Handler(&rSlotEvents::Ended);
    {
        // Done before the end is reported, so that an owner handling the report never waits
        // for this thread: from here on it touches only what it holds itself.
        std::lock_guard lock(shared->Lock);
        shared->ThreadDone = true;
    }
    WakeWaiters(); // an owner letting go may be waiting for this
    if (ended)
        ended(end);
}

} // namespace

TConversionSlot::TConversionSlot(rConversionJob job, rSlotEvents events)
    : Shared_(std::make_shared<rSlotShared>()) {
    Shared_->Events = std::move(events);
    std::thread(RunSlot, Shared_, std::move(job)).detach();
}

TConversionSlot::~TConversionSlot() {
    bool opening;
    {
        std::lock_guard lock(Shared_->Lock);
        Shared_->StopAsked = true;
        opening = Shared_->Opening;
        Shared_->Changed.notify_all();
    }
    // The thread is detached and joined by waiting for its last step: once ThreadDone is set
    // it touches nothing but the shared state it holds itself.
    const auto giveUp = std::chrono::steady_clock::now() + kAbandonOpeningAfter;
    WaitUntil([&] {
        std::lock_guard lock(Shared_->Lock);
        return Shared_->ThreadDone ||
               (Shared_->Opening && opening && std::chrono::steady_clock::now() >= giveUp);
    });
    std::lock_guard lock(Shared_->Lock);
    Shared_->Events = {};
}

void TConversionSlot::Pause() {
    std::lock_guard lock(Shared_->Lock);
    Shared_->PauseAsked = true;
    Shared_->Changed.notify_all();
}

void TConversionSlot::Resume() {
    std::lock_guard lock(Shared_->Lock);
    Shared_->PauseAsked = false;
    Shared_->Changed.notify_all();
}

bool TConversionSlot::Stop() {
    std::lock_guard lock(Shared_->Lock);
    Shared_->StopAsked = true;
    Shared_->Changed.notify_all();
    return Shared_->Opening;
}

} // namespace cw

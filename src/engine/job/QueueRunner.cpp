#include "job/QueueRunner.h"

#include "job/Preflight.h"
#include "log/FFmpegLogger.h"
#include "util/EngineError.h"
#include "util/SyncCall.h"

#include <algorithm>
#include <mutex>

namespace cw {

// The way from the conversions' threads back to the runner. Cleared by the runner's
// destructor under its lock, so that no report is handed over once the runner is gone,
// whichever thread a conversion left to finish on its own reports from.
struct rRunnerLink {
    std::mutex Lock;
    TPoster Poster;                       // guarded by Lock; empty once the runner is gone
    TQueueRunner* Runner = nullptr;       // read on the main thread only, by calls handed over
    std::function<void()> OnFileFinished; // guarded by Lock

    // Hands call to the main thread, where it runs unless the runner has gone meanwhile.
    void Post(const std::shared_ptr<rRunnerLink>& self, std::function<void(TQueueRunner&)> call) {
        std::lock_guard lock(Lock);
        if (!Poster)
            return;
        Poster([self, call = std::move(call)] {
            if (self->Runner != nullptr)
                call(*self->Runner);
        });
    }
};

namespace {

using TClock = TQueueEstimate::TClock;

TFileStatus StatusOf(const rSlotEnd& end) {
    switch (end.Outcome) {
    case TSlotOutcome::soFinished:
        return end.Message.empty() ? TFileStatus::fsDone : TFileStatus::fsWarned;
    case TSlotOutcome::soFailed:
        return TFileStatus::fsFailed;
    case TSlotOutcome::soStopped:
        return TFileStatus::fsStopped;
    }
    return TFileStatus::fsFailed;
}

int64_t ExpectedLength(const rQueueRow& row) {
    return ExpectedOutputMs(row.Record, row.DurationUs >= 0 ? row.DurationUs / 1000 : -1);
}

} // namespace

TQueueRunner::TQueueRunner(TQueueModel& model, TPoster poster)
    : Model_(model), Link_(std::make_shared<rRunnerLink>()) {
    Link_->Poster = poster ? std::move(poster) : TPoster(PostToMainThread);
    Link_->Runner = this;
    Model_.AddObserver(this);
}

TQueueRunner::~TQueueRunner() {
    Model_.RemoveObserver(this);
    {
        std::lock_guard lock(Link_->Lock);
        Link_->Poster = nullptr;
        Link_->OnFileFinished = nullptr;
    }
    Link_->Runner = nullptr;
    // Each slot stops its conversion and waits for it.
    Active_.clear();
}

void TQueueRunner::SetOnFileFinished(std::function<void()> handler) {
    std::lock_guard lock(Link_->Lock);
    Link_->OnFileFinished = std::move(handler);
}

std::vector<uint64_t> TQueueRunner::ConvertingRows() const {
    std::vector<uint64_t> rows;
    for (int position = 0; position < Model_.Count(); ++position)
        if (Model_.At(position).Status == TFileStatus::fsConverting)
            rows.push_back(Model_.At(position).Id);
    return rows;
}

bool TQueueRunner::Start(const rJobChoice& choice, int concurrency) {
    if (State_ != TQueueState::qsIdle)
        return false;
    ++Run_;
    Choice_ = choice;
    Concurrency_ = std::max(concurrency, 1);
    Requeue_ = false;
    Summary_ = {Run_};
    Estimate_.Begin({}, TClock::now());
    EstimateIndex_.clear();
    SetState(TQueueState::qsRunning);
    Fill();
    return true;
}

void TQueueRunner::Stop(bool requeue) {
    if (State_ != TQueueState::qsRunning && State_ != TQueueState::qsPaused)
        return;
    Requeue_ = requeue;
    Summary_.Stopped = true;
    SetState(TQueueState::qsStopping);
    for (rActive& active : Active_) {
        if (active.Leaving || !active.Slot->Stop())
            continue;
        // Still opening its input: it will never start, so the row is stopped now and the
        // thread left to finish its opening.
        active.Leaving = true;
        active.Writing = false;
        EndRow(active.Row, TFileStatus::fsStopped, {}, {});
    }
    EndRunWhenDone();
}

void TQueueRunner::Pause() {
    if (State_ != TQueueState::qsRunning)
        return;
    for (rActive& active : Active_)
        active.Slot->Pause();
    Estimate_.Pause(TClock::now());
    SetState(TQueueState::qsPaused);
}

void TQueueRunner::Resume() {
    if (State_ != TQueueState::qsPaused)
        return;
    for (rActive& active : Active_)
        active.Slot->Resume();
    Estimate_.Resume(TClock::now());
    SetState(TQueueState::qsRunning);
    Fill();
}

void TQueueRunner::Remove(uint64_t row) {
    for (rActive& active : Active_)
        if (active.Row == row && !active.Leaving) {
            active.Slot->Stop();
            active.Leaving = true;
        }
    Model_.Remove(row);
    // A slot freed by the removal takes the next row.
    if (State_ == TQueueState::qsRunning)
        Fill();
    else
        EndRunWhenDone();
}

void TQueueRunner::ConvertAgain(const std::vector<uint64_t>& rows) {
    for (uint64_t id : rows)
        Model_.Change(id, [](rQueueRow& row) {
            if (!IsConverted(row.Status) && row.Status != TFileStatus::fsFailed &&
                row.Status != TFileStatus::fsStopped)
                return;
            row.Status = TFileStatus::fsWaiting;
            row.Message.clear();
            row.Progressed = false;
            row.DoneMs = 0;
            row.LastRun = 0; // the run under way takes it up too
        });
}

std::optional<std::chrono::seconds> TQueueRunner::TimeLeft() const {
    if (State_ != TQueueState::qsRunning)
        return std::nullopt;
    return Estimate_.TimeLeft(TClock::now());
}

std::optional<std::chrono::seconds> TQueueRunner::PausedTimeLeft() const {
    if (State_ != TQueueState::qsPaused)
        return std::nullopt;
    return Estimate_.PausedTimeLeft();
}

double TQueueRunner::DoneFraction() const {
    return State_ == TQueueState::qsIdle ? 0.0 : Estimate_.DoneFraction();
}

void TQueueRunner::RowsInserted(int, int) {
    ScheduleFill();
}

void TQueueRunner::RowAboutToBeRemoved(int position) {
    const uint64_t id = Model_.At(position).Id;
    if (const auto file = EstimateIndex_.find(id); file != EstimateIndex_.end()) {
        Estimate_.Dropped(file->second, TClock::now());
        EstimateIndex_.erase(file);
    }
}

void TQueueRunner::RowChanged(int position, TRowChange change) {
    if (change == TRowChange::rcSettled && IsConvertible(Model_.At(position).Status))
        ScheduleFill();
}

void TQueueRunner::SetState(TQueueState state) {
    if (State_ == state)
        return;
    State_ = state;
    if (Events_.StateChanged)
        Events_.StateChanged(state);
}

// The model tells of changes while it is being changed; the slots are filled once that
// change is over, from the main thread's queue.
void TQueueRunner::ScheduleFill() {
    if (State_ != TQueueState::qsRunning || FillPosted_)
        return;
    FillPosted_ = true;
    Link_->Post(Link_, [](TQueueRunner& runner) {
        runner.FillPosted_ = false;
        runner.Fill();
    });
}

void TQueueRunner::Fill() {
    TrackNewRows();
    while (State_ == TQueueState::qsRunning && Running() < Concurrency_ && StartNextRow()) {
    }
    EndRunWhenDone();
}

// Rows that will be converted count in the time left from the moment they are known.
void TQueueRunner::TrackNewRows() {
    for (int position = 0; position < Model_.Count(); ++position) {
        const rQueueRow& row = Model_.At(position);
        if (IsConvertible(row.Status) && row.LastRun != Run_ && !EstimateIndex_.contains(row.Id))
            EstimateIndex_.emplace(row.Id, Estimate_.Add(ExpectedLength(row), TClock::now()));
    }
}

// Takes up the first row of the run not yet taken up; false when none is left.
bool TQueueRunner::StartNextRow() {
    for (int position = 0; position < Model_.Count(); ++position) {
        const rQueueRow& row = Model_.At(position);
        if (IsConvertible(row.Status) && row.LastRun != Run_) {
            StartRow(row);
            return true;
        }
    }
    return false;
}

void TQueueRunner::StartRow(const rQueueRow& row) {
    const uint64_t id = row.Id;
    ++Summary_.Started;
    rConversionJob job;
    try {
        job = BuildJob(row.Record, Choice_);
    } catch (const std::exception& error) {
        const bool fault = dynamic_cast<const EEngineError*>(&error) == nullptr;
        const std::string message =
            fault ? std::string("Internal error: ") + error.what() : std::string(error.what());
        if (fault)
            Log(this, llError, message);
        Model_.Change(id, [this](rQueueRow& changed) { changed.LastRun = Run_; });
        EndRow(id, TFileStatus::fsFailed, message, {});
        return;
    }
    Model_.Change(id, [this](rQueueRow& changed) {
        changed.Status = TFileStatus::fsConverting;
        changed.LastRun = Run_;
        changed.Message.clear();
        changed.OutputPath.clear();
        changed.Progressed = false;
        changed.DoneMs = 0;
        changed.TotalMs = -1;
    });
    Active_.push_back(
        {Run_, id, std::make_unique<TConversionSlot>(std::move(job), SlotEvents(Run_, id))});
    if (Events_.FileStarted)
        Events_.FileStarted(id);
}

rSlotEvents TQueueRunner::SlotEvents(uint64_t run, uint64_t row) {
    rSlotEvents events;
    const std::shared_ptr<rRunnerLink> link = Link_;
    events.Progressed = [link, run, row](const rSlotProgress& progress) {
        link->Post(link, [run, row, progress](TQueueRunner& runner) {
            runner.SlotProgressed(run, row, progress);
        });
    };
    // Called outside the lock, so that a long sound holds no other conversion's report; the
    // runner's destructor waits for this thread, so the handler's owner is still there.
    events.Finished = [link] {
        std::function<void()> handler;
        {
            std::lock_guard lock(link->Lock);
            handler = link->OnFileFinished;
        }
        if (handler)
            handler();
    };
    events.Ended = [link, run, row](const rSlotEnd& end) {
        link->Post(link,
                   [run, row, end](TQueueRunner& runner) { runner.SlotEnded(run, row, end); });
    };
    return events;
}

TQueueRunner::rActive* TQueueRunner::FindActive(uint64_t run, uint64_t row) {
    for (rActive& active : Active_)
        if (active.Run == run && active.Row == row)
            return &active;
    return nullptr;
}

void TQueueRunner::SlotProgressed(uint64_t run, uint64_t row, const rSlotProgress& progress) {
    const rActive* active = FindActive(run, row);
    if (active == nullptr || active->Leaving)
        return;
    Model_.Change(
        row,
        [&](rQueueRow& changed) {
            changed.Progressed = true;
            changed.DoneMs = progress.CurrentMs;
            changed.TotalMs = progress.TotalMs;
            changed.OutputPath = progress.OutputPath;
        },
        TRowChange::rcProgress);
    if (const auto file = EstimateIndex_.find(row); file != EstimateIndex_.end())
        Estimate_.Progress(file->second, progress.CurrentMs, progress.TotalMs, TClock::now());
    if (Events_.FileProgressed)
        Events_.FileProgressed(row, progress);
}

void TQueueRunner::SlotEnded(uint64_t run, uint64_t row, const rSlotEnd& end) {
    const auto found = std::find_if(Active_.begin(), Active_.end(), [&](const rActive& active) {
        return active.Run == run && active.Row == row;
    });
    if (found == Active_.end())
        return;
    const bool leaving = found->Leaving;
    // The thread has reported its last step, so letting go of it waits for nothing.
    const std::unique_ptr<TConversionSlot> slot = std::move(found->Slot);
    Active_.erase(found);
    if (!leaving)
        EndRow(row, StatusOf(end), end.Message, end.OutputPath);
    if (State_ == TQueueState::qsRunning)
        Fill();
    else
        EndRunWhenDone();
}

void TQueueRunner::EndRow(uint64_t row, TFileStatus status, const std::string& message,
                          const std::string& outputPath) {
    if (status == TFileStatus::fsStopped && Requeue_)
        status = TFileStatus::fsWaiting;
    const bool listed = Model_.Change(row, [&](rQueueRow& changed) {
        changed.Status = status;
        changed.Message = message;
        // A failed or stopped conversion's output is gone.
        changed.OutputPath = IsConverted(status) ? outputPath : std::string();
    });
    Summary_.Converted += IsConverted(status);
    Summary_.Warned += status == TFileStatus::fsWarned;
    Summary_.Failed += status == TFileStatus::fsFailed;
    if (const auto file = EstimateIndex_.find(row); file != EstimateIndex_.end()) {
        if (IsConverted(status))
            Estimate_.Finished(file->second, TClock::now());
        else
            Estimate_.Dropped(file->second, TClock::now());
    }
    if (listed && Events_.FileEnded)
        Events_.FileEnded(row);
}

int TQueueRunner::Running() const {
    return static_cast<int>(
        std::count_if(Active_.begin(), Active_.end(), [](const rActive& a) { return !a.Leaving; }));
}

// A run is over once nothing of it converts or writes and, unless it is being stopped, no
// row of it is left, none still being read included: a file listed when Convert was pressed
// is converted once it is read. A paused run waits for Resume or Stop.
void TQueueRunner::EndRunWhenDone() {
    if (State_ == TQueueState::qsIdle || State_ == TQueueState::qsPaused)
        return;
    if (std::any_of(Active_.begin(), Active_.end(), [](const rActive& a) { return a.Writing; }))
        return;
    if (State_ == TQueueState::qsRunning)
        for (int position = 0; position < Model_.Count(); ++position) {
            const rQueueRow& row = Model_.At(position);
            if (row.Status == TFileStatus::fsReading)
                return; // it joins the run once read
            if (IsConvertible(row.Status) && row.LastRun != Run_)
                return; // a slot is about to take it (a fill is queued)
        }
    const rRunSummary summary = Summary_;
    State_ = TQueueState::qsIdle; // set first: a handler may start the next run
    if (Events_.RunEnded)
        Events_.RunEnded(summary);
    if (State_ == TQueueState::qsIdle && Events_.StateChanged)
        Events_.StateChanged(TQueueState::qsIdle);
}

} // namespace cw

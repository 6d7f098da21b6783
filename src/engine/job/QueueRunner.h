#pragma once

#include "job/ConversionSlot.h"
#include "job/JobBuilder.h"
#include "job/QueueEstimate.h"
#include "job/QueueModel.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// Converting the rows of a queue model: a pool of conversions, each row on a thread of its
// own, driven by commands from the front end's main thread and reporting back to it. The
// window and the command line both convert through it.
namespace cw {

enum class TQueueState {
    qsIdle,     // nothing converts; Start begins a run
    qsRunning,  // a run converts its rows, as many at once as it may
    qsPaused,   // the run's conversions are halted; no row starts
    qsStopping, // the run's conversions are being stopped; Start is refused until idle
};

// How a run ended.
struct rRunSummary {
    uint64_t Run = 0;
    bool Stopped = false; // ended by Stop
    int Started = 0;      // rows the run took up (converted, failed or stopped)
    int Converted = 0; // with a warning or not
    int Warned = 0;    // converted with a warning
    int Failed = 0;
};

// What the front end hears, on its main thread, from inside the runner's commands or from
// reports the runner has handed to that thread. The model has been changed before each.
struct rQueueEvents {
    std::function<void(TQueueState)> StateChanged;
    std::function<void(uint64_t row)> FileStarted;
    std::function<void(uint64_t row, const rSlotProgress&)> FileProgressed;
    std::function<void(uint64_t row)> FileEnded;      // the row's status tells how
    std::function<void(const rRunSummary&)> RunEnded; // just before the state turns idle
};

// Hands a call to the front end's main thread without waiting for it.
using TPoster = std::function<void(std::function<void()>)>;

struct rRunnerLink;

// The run's rows are those Convert may convert (IsConvertible) when a slot frees, each
// taken up once per run, in list order; rows that become convertible during the run (added,
// read, marked for converting again) join it, and the run waits for rows still being read.
// A row converted already is never taken up again unless the user marks it.
//
// Threads: every call comes from the model's (main) thread; reports of the conversions come
// back through the poster and are applied there. A report of a conversion the runner no
// longer follows (its row removed, its run over) changes nothing.
class TQueueRunner : private TQueueModelObserver {
public:
    // model is not owned and must outlive the runner. poster defaults to PostToMainThread.
    explicit TQueueRunner(TQueueModel& model, TPoster poster = {});
    // Stops every conversion and waits for them (their partial outputs are removed).
    ~TQueueRunner() override;
    TQueueRunner(const TQueueRunner&) = delete;
    TQueueRunner& operator=(const TQueueRunner&) = delete;

    void SetEvents(rQueueEvents events) { Events_ = std::move(events); }
    // Runs on a conversion's own thread after it finished, before the next row of a
    // one-at-a-time run starts (the completion sound). Set while idle.
    void SetOnFileFinished(std::function<void()> handler);

    TQueueState State() const { return State_; }
    uint64_t CurrentRun() const { return Run_; }
    int Concurrency() const { return Concurrency_; }
    // Some conversion's thread still runs, also one the runner no longer follows (its row
    // removed, its opening given up by a stop).
    bool HasConversionsUnderWay() const { return !Active_.empty(); }
    // Rows converting now, in list order.
    std::vector<uint64_t> ConvertingRows() const;

    // Commands: each may come in any state; one that does not apply there is ignored.
    // Idle: begins a run with choice and up to concurrency (at least 1) files at once; true
    // when it began (it may end at once when no row is to be converted).
    bool Start(const rJobChoice& choice, int concurrency);
    // Running or paused: no further row starts and every conversion is stopped (partial
    // outputs removed); idle once they have all stopped. With requeue, the stopped rows are
    // left waiting instead of stopped, to be converted by the next run.
    void Stop(bool requeue = false);
    void Pause();
    void Resume();
    // Removes the row, stopping its conversion first if it converts.
    void Remove(uint64_t row);
    // Marks the rows to be converted again (done, failed or stopped ones; others are left).
    void ConvertAgain(const std::vector<uint64_t>& rows);

    // The rest of the run: its time left (none while unknown or idle), the same as of the
    // pause while paused, and the share of its media converted so far.
    std::optional<std::chrono::seconds> TimeLeft() const;
    std::optional<std::chrono::seconds> PausedTimeLeft() const;
    double DoneFraction() const;

private:
    struct rActive {
        uint64_t Run = 0;
        uint64_t Row = 0;
        std::unique_ptr<TConversionSlot> Slot;
        // Its reports are not applied any more: its row was removed, or it was stopped while
        // opening. It does not count among the run's files at once.
        bool Leaving = false;
        // It may still write: only a conversion stopped while it was opening never does. The
        // run is not over while such a conversion is under way.
        bool Writing = true;
    };

    // TQueueModelObserver: rows that appear or become convertible may fill a free slot.
    void RowsInserted(int first, int last) override;
    void RowAboutToBeRemoved(int position) override;
    void RowChanged(int position, TRowChange change) override;

    void SetState(TQueueState state);
    void ScheduleFill();
    void Fill();
    bool StartNextRow();
    void StartRow(const rQueueRow& row);
    void EndRow(uint64_t row, TFileStatus status, const std::string& message,
                const std::string& outputPath);
    void TrackNewRows();
    void EndRunWhenDone();
    int Running() const;
    rActive* FindActive(uint64_t run, uint64_t row);
    void SlotProgressed(uint64_t run, uint64_t row, const rSlotProgress& progress);
    void SlotEnded(uint64_t run, uint64_t row, const rSlotEnd& end);
    rSlotEvents SlotEvents(uint64_t run, uint64_t row);

    TQueueModel& Model_;
    std::shared_ptr<rRunnerLink> Link_; // shared with the conversions' reports
    rQueueEvents Events_;

    // All on the model's thread.
    TQueueState State_ = TQueueState::qsIdle;
    uint64_t Run_ = 0; // the current or last run; 0 before the first
    rJobChoice Choice_;
    int Concurrency_ = 1;
    bool Requeue_ = false;
    bool FillPosted_ = false;
    std::vector<rActive> Active_;
    rRunSummary Summary_;
    TQueueEstimate Estimate_;
    std::unordered_map<uint64_t, size_t> EstimateIndex_; // row id -> file of Estimate_
};

} // namespace cw

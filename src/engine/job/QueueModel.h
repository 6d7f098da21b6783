#pragma once

#include "job/JobBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

// The list of files a front end converts: one row per file with its settings, what reading it
// told, and where its conversion stands. The window shows it, the saved list keeps it, and
// the queue runner (QueueRunner.h) converts it. Owned and used by one thread, the front end's
// main thread; nothing here locks.
namespace cw {

enum class TFileStatus {
    fsReading,    // listed; its file is still being read
    fsWaiting,    // to be converted
    fsConverting, // its conversion runs
    fsDone,       // converted to its end; Convert leaves it alone
    // Converted to its end, but the output read back lacks some of what was asked (it is
    // short, or a stream holds nothing); Message says what. Convert leaves it alone too.
    fsWarned,
    fsFailed,     // its last conversion failed; Message says why
    fsStopped,    // its last conversion was stopped
};

// Whether Convert converts a row of this status: not while it is read or converts, and
// never again once done (unless the user marks it for converting again).
bool IsConvertible(TFileStatus status);
// Whether a row's last conversion reached its end and left its output (with a warning or not).
bool IsConverted(TFileStatus status);

struct rQueueRow {
    uint64_t Id = 0; // given by the model; never reused while the model lives
    rInputStreamInfo Record;
    int64_t DurationUs = -1; // the input's length as read; -1 when unknown
    int64_t SizeBytes = -1;  // the input's size as read; -1 when unknown
    TFileStatus Status = TFileStatus::fsWaiting;
    std::string Message;    // why the last conversion failed, or what its output lacks
    std::string OutputPath; // the file the last conversion writes or wrote, once it is known
    // The last conversion's progress: output time reached and the output's length as the
    // conversion knows it (-1: unknown). Progressed is false until its first report.
    int32_t DoneMs = 0;
    int32_t TotalMs = -1;
    bool Progressed = false;
    uint64_t LastRun = 0; // the run that last started this row (0: none)
};

// What changed in a row, for those who keep it elsewhere.
enum class TRowChange {
    rcSettled,  // status, settings or anything a saved list keeps
    rcProgress, // only the progress of a running conversion
};

// Told of every change of the model, on the model's thread, with the positions of the rows at
// that moment. The "about to" calls come before the rows move, the others after.
class TQueueModelObserver {
public:
    virtual ~TQueueModelObserver() = default;
    virtual void RowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void RowsInserted(int /*first*/, int /*last*/) {}
    virtual void RowAboutToBeRemoved(int /*position*/) {}
    virtual void RowRemoved(int /*position*/) {}
    virtual void RowChanged(int /*position*/, TRowChange /*change*/) {}
};

class TQueueModel {
public:
    TQueueModel() = default;
    TQueueModel(const TQueueModel&) = delete;
    TQueueModel& operator=(const TQueueModel&) = delete;

    int Count() const { return static_cast<int>(Rows_.size()); }
    // The row at position (std::out_of_range outside the list).
    const rQueueRow& At(int position) const { return Rows_.at(static_cast<size_t>(position)); }
    // The position of the row with id; -1 when it is not listed.
    int Find(uint64_t id) const;
    // The row with id; none when it is not listed. Valid until the list changes.
    const rQueueRow* Row(uint64_t id) const;

    // Appends rows (their Ids are given here) and returns their ids, in order.
    std::vector<uint64_t> Append(std::vector<rQueueRow> rows);
    uint64_t Append(rQueueRow row);
    // Removes the row with id; false when it is not listed.
    bool Remove(uint64_t id);
    // Runs edit on the row with id and tells the observers; false when it is not listed.
    // The edit must leave Id alone.
    template <typename TEdit>
    bool Change(uint64_t id, TEdit&& edit, TRowChange change = TRowChange::rcSettled) {
        const int position = Find(id);
        if (position < 0)
            return false;
        edit(Rows_[static_cast<size_t>(position)]);
        Changed(position, change);
        return true;
    }

    // Observers are not owned; one must be removed before it goes.
    void AddObserver(TQueueModelObserver* observer);
    void RemoveObserver(TQueueModelObserver* observer);

private:
    void Changed(int position, TRowChange change);

    std::vector<rQueueRow> Rows_;
    uint64_t LastId_ = 0;
    std::vector<TQueueModelObserver*> Observers_;
};

} // namespace cw

/*
 * Keeps the rows in append order and tells every observer before and after each insertion or
 * removal, and after each change. Ids are handed out increasing, and rows are only appended or
 * erased. The vector therefore stays sorted by id, which Find's binary search relies on.
 */
#include "job/QueueModel.h"

#include <algorithm>

namespace cw {

bool IsConvertible(TFileStatus status) {
    switch (status) {
    case TFileStatus::fsWaiting:
    case TFileStatus::fsFailed:
    case TFileStatus::fsStopped:
        return true;
    case TFileStatus::fsReading:
    case TFileStatus::fsConverting:
    case TFileStatus::fsDone:
    case TFileStatus::fsWarned:
        return false;
    }
    return false;
}

bool IsConverted(TFileStatus status) {
    return status == TFileStatus::fsDone || status == TFileStatus::fsWarned;
}

int TQueueModel::Find(uint64_t id) const {
    // Ids grow with the position, so the row is found by halving.
    const auto found =
        std::lower_bound(Rows_.begin(), Rows_.end(), id,
                         [](const rQueueRow& row, uint64_t key) { return row.Id < key; });
    // lower_bound gives the first row whose id is not below id, which is the row only when the ids
    // are equal.
    if (found == Rows_.end() || found->Id != id)
        return -1;
    return static_cast<int>(found - Rows_.begin());
}

const rQueueRow* TQueueModel::Row(uint64_t id) const {
    const int position = Find(id);
    return position < 0 ? nullptr : &Rows_[static_cast<size_t>(position)];
}

std::vector<uint64_t> TQueueModel::Append(std::vector<rQueueRow> rows) {
    std::vector<uint64_t> ids;
    // An empty batch returns at once, so observers never get a range whose last is before its
    // first.
    if (rows.empty())
        return ids;
    const int first = Count();
    // Example: with 3 rows listed, appending 2 gives first 3 and last 4.
    const int last = first + static_cast<int>(rows.size()) - 1;
    for (TQueueModelObserver* observer : Observers_)
        observer->RowsAboutToBeInserted(first, last);
    for (rQueueRow& row : rows) {
        // Ids continue from the highest ever given, so a removed row's id never comes back.
        row.Id = ++LastId_;
        ids.push_back(row.Id);
        Rows_.push_back(std::move(row));
    }
    for (TQueueModelObserver* observer : Observers_)
        observer->RowsInserted(first, last);
    return ids;
}

uint64_t TQueueModel::Append(rQueueRow row) {
    std::vector<rQueueRow> rows;
    rows.push_back(std::move(row));
    return Append(std::move(rows)).front();
}

bool TQueueModel::Remove(uint64_t id) {
    const int position = Find(id);
    if (position < 0)
        return false;
    for (TQueueModelObserver* observer : Observers_)
        observer->RowAboutToBeRemoved(position);
    Rows_.erase(Rows_.begin() + position);
    for (TQueueModelObserver* observer : Observers_)
        observer->RowRemoved(position);
    return true;
}

void TQueueModel::AddObserver(TQueueModelObserver* observer) {
    Observers_.push_back(observer);
}

void TQueueModel::RemoveObserver(TQueueModelObserver* observer) {
    // Removes every registration of observer, so one added twice leaves with one call.
    std::erase(Observers_, observer);
}

void TQueueModel::Changed(int position, TRowChange change) {
    for (TQueueModelObserver* observer : Observers_)
        observer->RowChanged(position, change);
}

} // namespace cw

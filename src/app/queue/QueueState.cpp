/*
 * Keeps one rQueueRow per list row and moves it through a run's statuses. Each change a saved list
 * keeps ends in Changed, which calls OnChange_ when one is set. Progressed only rewrites the row's
 * text, and every row access goes through vector::at, so an index out of range throws.
 */
#include "queue/QueueState.h"

namespace cw {

void TConvertQueueState::Append(int64_t inputMs) {
    Rows_.emplace_back().InputMs = inputMs;
    Changed();
}

void TConvertQueueState::Remove(int row) {
    Rows_.erase(Rows_.begin() + row);
    Changed();
}

// The saved status and texts replace the row's whole, except its length: the one probed in this
// session is kept, so the row must already exist.
void TConvertQueueState::Restore(int row, const rQueueRow& state) {
    const int64_t inputMs = At(row).InputMs; // the file's, as probed now
    At(row) = state;
    At(row).InputMs = inputMs;
    Changed();
}

void TConvertQueueState::Changed() const {
    if (OnChange_)
        OnChange_();
}

// Statuses done, done, failed, done give 2, and the done row after it is converted again; three
// done rows give 3.
int TConvertQueueState::FirstRowToConvert() const {
    int row = 0;
    while (row < Count() && Row(row).Status == TFileStatus::fsDone)
        ++row;
    return row;
}

void TConvertQueueState::Started(int row) {
    At(row).Status = TFileStatus::fsConverting;
    At(row).Message.clear();
    Changed();
}

void TConvertQueueState::Progressed(int row, const QString& text) {
    At(row).Progress = text;
}

void TConvertQueueState::Finished(int row) {
    At(row).Status = TFileStatus::fsDone;
    At(row).Progress = QStringLiteral("100%");
    At(row).Message.clear();
    Changed();
}

// A failed or stopped file keeps the last percentage it showed.
void TConvertQueueState::Failed(int row, const QString& message) {
    At(row).Status = TFileStatus::fsFailed;
    At(row).Message = message;
    Changed();
}

void TConvertQueueState::Stopped(int row) {
    At(row).Status = TFileStatus::fsStopped;
    Changed();
}

} // namespace cw

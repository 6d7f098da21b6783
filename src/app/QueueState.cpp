/*
 * Holds each queued file's conversion state by row position and moves a row through its statuses
 * as conversion starts, reports progress, finishes, fails or stops. FirstRowToConvert reads those
 * statuses to pick where the next run begins.
 */
#include "QueueState.h"

namespace cw {

void TConvertQueueState::Append(int64_t inputMs) {
    Rows_.emplace_back().InputMs = inputMs;
}

void TConvertQueueState::Remove(int row) {
    Rows_.erase(Rows_.begin() + row);
}

// Scans from the top and stops at the first row not done; with statuses Done, Failed, Done it
// returns 1, and it returns Count() when every row is done or the list is empty.
int TConvertQueueState::FirstRowToConvert() const {
    int row = 0;
    while (row < Count() && Row(row).Status == TFileStatus::fsDone)
        ++row;
    return row;
}

void TConvertQueueState::Started(int row) {
    At(row).Status = TFileStatus::fsConverting;
    // Cleared so that a message from an earlier failure does not stay on a row that is being
    // converted again.
    At(row).Message.clear();
}

void TConvertQueueState::Progressed(int row, const QString& text) {
    At(row).Progress = text;
}

void TConvertQueueState::Finished(int row) {
    At(row).Status = TFileStatus::fsDone;
    At(row).Progress = QStringLiteral("100%");
    At(row).Message.clear();
}

// A failed or stopped file keeps the last percentage it showed.
void TConvertQueueState::Failed(int row, const QString& message) {
    At(row).Status = TFileStatus::fsFailed;
    At(row).Message = message;
}

void TConvertQueueState::Stopped(int row) {
    At(row).Status = TFileStatus::fsStopped;
}

} // namespace cw

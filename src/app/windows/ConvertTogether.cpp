// Several files at the same time: the rows go to the converter component as the tasks of
// one run, which converts as many at once as the user allows. Each row keeps its own
// progress, failure and unfinished-output handling; Pause, Resume and Stop act on the run.
#include "windows/frmMain.h"

#include "queue/ConvertProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

#include <algorithm>
#include <numeric>

namespace cw {

namespace {

// Every task's input and output are open from the moment it is added, so a long list goes
// to the component in runs of a few files per file converted at once.
constexpr int kRowsPerRunPerFile = 2;
constexpr int kLeastRowsPerRun = 8;

} // namespace

// The rows after the first are converted whatever their status. A file the component
// refuses fails alone; the others go on.
void TfrmMain::RunRowsTogether(int first) {
    SetBusy(true);
    const int perRun = std::max(kLeastRowsPerRun, kRowsPerRunPerFile * ConcurrentFiles_);
    for (int from = first; from < lvInput->rowCount() && !Stopped_; from += perRun) {
        Ravelin.ClearTasks();
        TaskRows_.clear();
        const int to = std::min(from + perRun, lvInput->rowCount());
        bool fault = false;
        for (int row = from; row < to && !fault; ++row)
            fault = AddRowTask(row) == TRowTask::rtFault;
        if (fault)
            break;
        if (std::none_of(TaskRows_.begin(), TaskRows_.end(), [](int row) { return row >= 0; }))
            continue;
        TaskPercents_.assign(TaskRows_.size(), 0);
        AllDone_ = false;
        ShowConvertingCount();
        Ravelin.Start(ConcurrentFiles_);
        WaitForQueue();
    }
}

void TfrmMain::ShowConvertingCount() {
    int converting = 0;
    for (int row : TaskRows_)
        if (row >= 0 && Queue_.Row(row).Status == TFileStatus::fsConverting)
            ++converting;
    labFileName->setText(converting == 1 ? QStringLiteral("1 file is being converted.")
                                         : QString::number(converting) +
                                               QStringLiteral(" files are being converted."));
}

// The bar shows the share of the current run done, all its files together.
void TfrmMain::ShowRunProgress(int32_t index, int32_t currentMs, int32_t totalMs) {
    if (index < 0 || static_cast<size_t>(index) >= TaskPercents_.size())
        return;
    TaskPercents_[static_cast<size_t>(index)] = ProgressPosition(currentMs, totalMs);
    const int sum = std::accumulate(TaskPercents_.begin(), TaskPercents_.end(), 0);
    pbProgress->setValue(sum / static_cast<int>(TaskPercents_.size()));
}

} // namespace cw

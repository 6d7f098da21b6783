// The conversion queue in the main window: Convert hands the list to the queue runner, which
// converts its files (one at a time, or several at once as the settings allow); the queue's
// view follows it in the buttons, the bar and the status line, and the list shows each row's
// progress. Stop, Pause and closing the window work while it runs, and the window stays
// responsive: nothing here waits for a conversion.
#include "windows/frmMain.h"

#include "UnitConst.h"
#include "UnitFunction.h"
#include "queue/CompletionSound.h"
#include "queue/QueueView.h"

#include "job/Preflight.h"
#include "util/EngineError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>

namespace cw {

namespace {

// How long a termination signal waits for the running conversions to stop before the
// program ends anyway.
constexpr int kSignalStopLimitMs = 1000;

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString DefaultFolder() {
    return FromStd(DefaultOutputFolder(GetSpecialFolder(TSpecialFolder::sfDesktop).toStdString()));
}

} // namespace

// The runner's reports come from the conversions' threads; each is handed to this window's
// thread and applied there, in the order it was made.
void TfrmMain::ConnectConvertQueue() {
    Runner_ = std::make_unique<TQueueRunner>(Queue_, [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    });
    const QString sound = GetAppPath() + QStringLiteral("Data/click_22.wav");
    // Played on the conversion's own thread, so the window never waits for it; with one file
    // at a time the next one starts once it has ended.
    Runner_->SetOnFileFinished([this, sound] {
        if (SoundOn_.load() && PlayCompletionSound(sound))
            ++SoundsPlayed_;
    });
    QueueView_ = new TQueueView(
        Queue_, *Runner_,
        {bbConvert, bbPause, pbProgress, labFileName, labTimeLeft, kFileNameWidth}, this);
    QueueView_->OnConvert = [this] { StartQueue(); };
    QueueView_->OnBusyChanged = [this](bool busy) { SetBusy(busy); };
    QueueView_->OnRunEnded = [this](const rRunSummary& summary) { QueueEnded(summary); };
}

void TfrmMain::StartQueue() {
    if (!PreflightQueue())
        return;
    SoundOn_ = MusicPlay_;
    BatchClock_.start();
    Runner_->Start(JobChoice(), ConcurrentFiles_);
}

// While the queue runs the list keeps its files: adding, the context menu, the settings and
// the choice of format and folder wait until it is idle again.
void TfrmMain::SetBusy(bool busy) {
    bbAdd->setEnabled(!busy);
    lvInput->setContextMenuPolicy(busy ? Qt::NoContextMenu : Qt::CustomContextMenu);
    setAcceptDrops(!busy);
    for (QWidget* control : {static_cast<QWidget*>(bbRemove), static_cast<QWidget*>(bbSettings),
                             static_cast<QWidget*>(cbFormats), static_cast<QWidget*>(cbPresets),
                             static_cast<QWidget*>(bbBrowse)})
        control->setEnabled(bbAdd->isEnabled());
    // Files another start handed over meanwhile join the list now (after this change is over).
    if (!busy && !HandedOver_.isEmpty())
        QTimer::singleShot(0, this, &TfrmMain::AddWaitingHandOvers);
    if (!busy)
        actRemoveUpdate();
}

// The folder opens after a run that took up a file and was not stopped; a run of a list
// that was all done opens nothing.
void TfrmMain::QueueEnded(const rRunSummary& summary) {
    NoticeBatchEnd(summary);
    if (!summary.Stopped && OpenFolder_ && summary.Started > 0 && EndSignal_ == 0)
        OpenOutputFolder();
    if (EndSignal_ != 0) {
        EndAfterSignal();
        return;
    }
    if (CloseAfterQueue_) {
        CloseAfterQueue_ = false;
        QTimer::singleShot(0, this, &QWidget::close); // once the runner has turned idle
    }
}

rJobChoice TfrmMain::JobChoice() const {
    rJobChoice choice;
    choice.FormatIndex = cbFormats->currentIndex();
    choice.PresetIndex = cbPresets->currentIndex();
    choice.Naming = NameFormat_;
    choice.DefaultFolder = DefaultFolder().toStdString();
    choice.AmrNbEncoderAvailable = AmrNbEncoderAvailable();
    choice.ExtraInputOptions = Setup_.ExtraInputOptions;
    return choice;
}

// Refuses a queue that cannot succeed (an output folder that cannot be written or has too
// little room for the estimated outputs) with one message, before any file is touched.
bool TfrmMain::PreflightQueue() {
    const rJobChoice choice = JobChoice();
    std::vector<rFolderNeed> needs;
    try {
        for (int row = 0; row < Queue_.Count(); ++row) {
            const rQueueRow& file = Queue_.At(row);
            if (!IsConvertible(file.Status))
                continue;
            const int64_t inputMs = file.DurationUs >= 0 ? file.DurationUs / 1000 : -1;
            const int64_t outputMs = ExpectedOutputMs(file.Record, inputMs);
            needs.push_back(
                {BuildJob(file.Record, choice).OutputFolder,
                 EstimatedOutputBytes(choice.FormatIndex, choice.PresetIndex, outputMs)});
        }
    } catch (const EEngineError&) {
        return true; // the row's own start reports what is wrong with its job
    }
    const std::string refusal = CheckOutputFolders(needs);
    if (refusal.empty())
        return true;
    QMessageBox::warning(this, QString::fromUtf8(kAppTitle), FromStd(refusal));
    return false;
}

void TfrmMain::OpenOutputFolder() {
    QString folder = edtOutPath->text();
    if (folder.isEmpty())
        folder = DefaultFolder();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (EndSignal_ != 0) {
        QWidget::closeEvent(event); // the list stays for the next start
        return;
    }
    FormClose();
    CancelProbing();
    if (Converting()) {
        // The files still queued are converted first; the window closes after the queue's
        // last one, which ends the program.
        CloseAfterQueue_ = true;
        event->ignore();
        return;
    }
    EndSavedQueue();
    QWidget::closeEvent(event);
}

// Ends the program without losing the list: a signal is no reason to forget what was to be
// converted. A conversion under way is stopped rather than finished (the system may kill
// the program at any moment now), and its file stays in the list to be converted again.
void TfrmMain::EndOnSignal(int signal) {
    if (EndSignal_ != 0)
        return;
    EndSignal_ = signal;
    FormClose();
    CancelProbing();
    if (!Converting()) {
        EndAfterSignal();
        return;
    }
    Runner_->Stop(true);
    QTimer::singleShot(kSignalStopLimitMs, this, &TfrmMain::EndAfterSignal);
}

void TfrmMain::EndAfterSignal() {
    if (EndedBySignal_)
        return; // the conversions stopped before the time limit ran out
    EndedBySignal_ = true;
    SaveQueue();
    close();
    if (Setup_.Exit)
        Setup_.Exit(128 + EndSignal_);
    else
        QApplication::exit(128 + EndSignal_);
}

} // namespace cw

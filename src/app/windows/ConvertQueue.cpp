// The conversion queue: Convert runs the list's files one after another through the
// converter component, one single-task job per file, and follows them in the list, the
// progress bar and the status line. Stop, Pause and closing the window work while it runs.
#include "windows/frmMain.h"

#include "queue/CompletionSound.h"
#include "queue/ConvertProgress.h"
#include "UnitConst.h"
#include "UnitFunction.h"

#include "job/Preflight.h"
#include "log/FFmpegLogger.h"
#include "util/EngineError.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

namespace cw {

namespace {

constexpr int kProgressColumn = 3;
const char* const kTag = "Tag"; // the buttons' mode: 0 idle/running, 1 converting/paused

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString DefaultFolder() {
    return FromStd(DefaultOutputFolder(GetSpecialFolder(TSpecialFolder::sfDesktop).toStdString()));
}

} // namespace

// The component raises its events on worker and notification threads. Nothing there may
// touch a widget or the queue state: each event is queued to this window's thread and
// handled there in the order it was raised, so the "100%" mark of a file always comes
// before the all-done event of its run.
void TfrmMain::ConnectConvertQueue() {
    // Output names are chosen free; one taken by the time its file starts is never replaced.
    Ravelin.SetKeepExistingFiles(true);
    bbConvert->setProperty(kTag, 0);
    bbPause->setProperty(kTag, 0);
    connect(bbConvert, &QPushButton::clicked, this, &TfrmMain::bbConvertClick);
    connect(bbPause, &QPushButton::clicked, this, &TfrmMain::bbPauseClick);

    Ravelin.SetOnProgress([this](int32_t index, int32_t, int32_t, int32_t currentMs, float, float,
                                 int64_t, int32_t totalMs) {
        QMetaObject::invokeMethod(
            this, [this, index, currentMs, totalMs] { RavelinProgress(index, currentMs, totalMs); },
            Qt::QueuedConnection);
    });
    const QString sound = GetAppPath() + QStringLiteral("Data/click_22.wav");
    Ravelin.SetOnTerminate(
        [this, sound](int32_t index, bool finished, bool failed, const std::string& message) {
            QMetaObject::invokeMethod(
                this,
                [this, index, finished, failed, message] {
                    RavelinTerminate(index, finished, failed, message);
                },
                Qt::QueuedConnection);
            // Played here, on the notification thread, so the window never waits for it; the
            // component raises the run's final event only after this one has returned.
            if (index >= 0 && finished && SoundOn_.load() && PlayCompletionSound(sound))
                ++SoundsPlayed_;
        });
}

void TfrmMain::bbConvertClick() {
    if (bbConvert->property(kTag).toInt() == 0) {
        if (Probing())
            return; // Convert is disabled until the list stops growing
        RunQueue();
        return;
    }
    // Returns once the running file has stopped converting and the component has removed
    // its partial output; its end and the run's final event then reach the waiting queue.
    Ravelin.Stop(true);
    SetBusy(false);
}

void TfrmMain::bbPauseClick() {
    if (bbPause->property(kTag).toInt() == 0) {
        Ravelin.Pause();
        Estimate_.Pause(TQueueEstimate::TClock::now());
        bbPause->setText(QStringLiteral("Resume"));
        bbPause->setProperty(kTag, 1);
    } else {
        Ravelin.Resume();
        Estimate_.Resume(TQueueEstimate::TClock::now());
        bbPause->setText(QStringLiteral("Pause"));
        bbPause->setProperty(kTag, 0);
    }
}

void TfrmMain::SetBusy(bool busy) {
    bbAdd->setEnabled(!busy);
    lvInput->setContextMenuPolicy(busy ? Qt::NoContextMenu : Qt::CustomContextMenu);
    bbConvert->setText(busy ? QStringLiteral("Stop") : QStringLiteral("Convert"));
    bbConvert->setProperty(kTag, busy ? 1 : 0);
    bbPause->setText(QStringLiteral("Pause"));
    bbPause->setProperty(kTag, 0);
    bbPause->setVisible(busy);
    Stopped_ = !busy;
    setAcceptDrops(!busy);
    if (!busy) {
        labFileName->clear();
        ShowTimeLeft(QString());
        pbProgress->setValue(0);
    }
    for (QWidget* control : {static_cast<QWidget*>(bbRemove), static_cast<QWidget*>(bbSettings),
                             static_cast<QWidget*>(cbFormats), static_cast<QWidget*>(cbPresets),
                             static_cast<QWidget*>(bbBrowse)})
        control->setEnabled(bbAdd->isEnabled());
}

void TfrmMain::RunQueue() {
    const int first = Queue_.FirstRowToConvert();
    // A list that is all done converts nothing and opens nothing.
    const bool openFolderAllowed = first < lvInput->rowCount();
    if (!PreflightQueue(first))
        return;
    SoundOn_ = MusicPlay_;
    BeginEstimate(first);
    BatchClock_.start();

    Converting_ = true;
    if (ConcurrentFiles_ > 1)
        RunRowsTogether(first);
    else
        RunRowsInTurn(first);
    Converting_ = false;
    NoticeBatchEnd(first);

    if (!Stopped_ && OpenFolder_ && openFolderAllowed)
        OpenOutputFolder();
    SetBusy(false);
    if (CloseAfterQueue_) {
        CloseAfterQueue_ = false;
        close();
    }
}

// One file after another, each a run of its own. The rows after the first are converted
// whatever their status; a file the component refuses ends the queue.
void TfrmMain::RunRowsInTurn(int first) {
    for (int row = first; row < lvInput->rowCount(); ++row) {
        AllDone_ = false;
        SetBusy(true);
        if (!StartRow(row))
            break;
        WaitForQueue();
        if (Stopped_)
            break;
    }
}

// Builds the row's job and starts it. False when the component refuses the input or the
// output (the row shows why; the queue ends without a message) or the program fails.
bool TfrmMain::StartRow(int row) {
    Ravelin.ClearTasks();
    TaskRows_.clear();
    Queue_.Started(row);
    ShowQueueRow(row);
    if (AddRowTask(row) != TRowTask::rtAdded)
        return false;
    const QString caption = lvInput->item(row, 0)->text();
    labFileName->setText(QFileInfo(caption).fileName() +
                         QStringLiteral(" file is being converted."));
    Ravelin.Start(1);
    return true;
}

// Hands the row's job to the component as its next task. A refused file shows why in its
// row; a fault of the program is reported to the user.
TfrmMain::TRowTask TfrmMain::AddRowTask(int row) {
    const rInputStreamInfo& record = *Records_[static_cast<size_t>(row)];
    try {
        rConversionJob job = BuildJob(record, JobChoice());
        const int index = Ravelin.AddInput(record.FileName, job.Input);
        if (index < 0)
            return RefuseRow(row, FromStd(Ravelin.LastErrMsg()));
        // A task without an output stays in the component, and its start fails; it has no
        // row, so that end is not shown a second time.
        TaskRows_.resize(static_cast<size_t>(index) + 1, -1);
        Ravelin.SetThreadPriority(tpNormal);
        if (!QDir().mkpath(FromStd(job.OutputFolder)))
            return RefuseRow(row, QStringLiteral("Cannot create the folder ") +
                                      FromStd(job.OutputFolder));
        if (!Ravelin.AddOutput(index, job.OutputPath, job.Output))
            return RefuseRow(row, FromStd(Ravelin.LastErrMsg()));
        TaskRows_[static_cast<size_t>(index)] = row;
    } catch (const EEngineError& error) {
        return RefuseRow(row, FromStd(error.what()));
    } catch (const std::exception& fault) {
        ReportFault(row, fault);
        return TRowTask::rtFault;
    }
    return TRowTask::rtAdded;
}

// The row of the task at index in the current run; -1 for none.
int TfrmMain::TaskRow(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= TaskRows_.size())
        return -1;
    return TaskRows_[static_cast<size_t>(index)];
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
bool TfrmMain::PreflightQueue(int first) {
    const rJobChoice choice = JobChoice();
    std::vector<rFolderNeed> needs;
    try {
        for (int row = first; row < lvInput->rowCount(); ++row) {
            const rInputStreamInfo& record = *Records_[static_cast<size_t>(row)];
            const int64_t outputMs = ExpectedOutputMs(record, Queue_.Row(row).InputMs);
            needs.push_back(
                {BuildJob(record, choice).OutputFolder,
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

// The queue's time left is estimated over the rows from first on, by their expected output
// lengths.
void TfrmMain::BeginEstimate(int first) {
    EstimateFirstRow_ = first;
    std::vector<int64_t> lengths;
    for (int row = first; row < lvInput->rowCount(); ++row)
        lengths.push_back(
            ExpectedOutputMs(*Records_[static_cast<size_t>(row)], Queue_.Row(row).InputMs));
    Estimate_.Begin(std::move(lengths), TQueueEstimate::TClock::now());
}

void TfrmMain::UpdateTimeLeft() {
    const auto left = Estimate_.TimeLeft(TQueueEstimate::TClock::now());
    if (!left) {
        // A pause keeps what was said; the estimate comes back with the next progress.
        if (bbPause->property(kTag).toInt() == 0)
            ShowTimeLeft(QString());
        return;
    }
    const QDateTime finish = QDateTime::currentDateTime().addSecs(left->count());
    std::tm clock{};
    clock.tm_hour = finish.time().hour();
    clock.tm_min = finish.time().minute();
    ShowTimeLeft(FromStd(QueueTimeText(*left, clock)));
}

// The time left shares the line under the progress bar with the file's name, which gives
// it room while it shows.
void TfrmMain::ShowTimeLeft(const QString& text) {
    if (labTimeLeft->text() == text)
        return;
    labTimeLeft->setText(text);
    labTimeLeft->setVisible(!text.isEmpty());
    labFileName->resize(text.isEmpty() ? kFileNameWidth : labTimeLeft->x() - labFileName->x(),
                        labFileName->height());
}

size_t TfrmMain::EstimateIndex(int row) const {
    return static_cast<size_t>(row - EstimateFirstRow_);
}

TfrmMain::TRowTask TfrmMain::RefuseRow(int row, const QString& message) {
    Queue_.Failed(row, message);
    ShowQueueRow(row);
    return TRowTask::rtRefused;
}

// A fault of the program, not of the file: the user hears of it, and the log keeps it.
void TfrmMain::ReportFault(int row, const std::exception& fault) {
    const QString text = QStringLiteral("Internal error: ") + FromStd(fault.what());
    Log(this, llError, text.toStdString());
    RefuseRow(row, text);
    QMessageBox::critical(this, QString::fromUtf8(kAppTitle), text);
}

void TfrmMain::ShowQueueRow(int row) {
    QTableWidgetItem* item = lvInput->item(row, kProgressColumn);
    if (item == nullptr)
        return;
    // Only what changed, so that the list's views hear of real changes only.
    const rQueueRow& state = Queue_.Row(row);
    if (item->text() != state.Progress)
        item->setText(state.Progress);
    if (item->toolTip() != state.Message)
        item->setToolTip(state.Message);
}

// Keeps the window alive until the component reports the end of the run. Sleeps while no
// event is pending: the component's events arrive as posted calls and wake it.
void TfrmMain::WaitForQueue() {
    while (!AllDone_)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TfrmMain::OpenOutputFolder() {
    QString folder = edtOutPath->text();
    if (folder.isEmpty())
        folder = DefaultFolder();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void TfrmMain::RavelinProgress(int32_t index, int32_t currentMs, int32_t totalMs) {
    const int row = TaskRow(index);
    if (row < 0 || row >= Queue_.Count())
        return;
    const bool together = ConcurrentFiles_ > 1;
    if (together && Queue_.Row(row).Status != TFileStatus::fsConverting) {
        Queue_.Started(row);
        ShowConvertingCount();
    }
    Queue_.Progressed(row, ProgressText(currentMs, totalMs, QLocale()));
    ShowQueueRow(row);
    Estimate_.Progress(EstimateIndex(row), currentMs, totalMs, TQueueEstimate::TClock::now());
    if (!together)
        pbProgress->setValue(ProgressPosition(currentMs, totalMs));
    else
        ShowRunProgress(index, currentMs, totalMs);
    UpdateTimeLeft();
}

void TfrmMain::RavelinTerminate(int32_t index, bool finished, bool failed,
                                const std::string& message) {
    if (index < 0) {
        AllDone_ = true;
        return;
    }
    const int row = TaskRow(index);
    if (row < 0)
        return;
    const auto now = TQueueEstimate::TClock::now();
    if (finished) {
        Queue_.Finished(row);
        Estimate_.Finished(EstimateIndex(row), now);
    } else {
        if (failed)
            Queue_.Failed(row, FromStd(message));
        else
            Queue_.Stopped(row);
        Estimate_.Dropped(EstimateIndex(row), now);
    }
    ShowQueueRow(row);
    if (ConcurrentFiles_ > 1) {
        if (finished)
            ShowRunProgress(index, 1, 1); // all of it
        ShowConvertingCount();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FormClose();
    CancelProbing();
    if (Converting_) {
        // The files still queued are converted first; the queue closes the window after
        // its last one, which ends the program.
        CloseAfterQueue_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace cw

// The conversion queue: Convert runs the list's files one after another through the
// converter component, one single-task job per file, and follows them in the list, the
// progress bar and the status line. Stop, Pause and closing the window work while it runs.
#include "frmMain.h"

#include "CompletionSound.h"
#include "ConvertProgress.h"
#include "UnitConst.h"
#include "UnitFunction.h"

#include "log/FFmpegLogger.h"
#include "util/EngineError.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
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

    Ravelin.SetOnProgress([this](int32_t, int32_t, int32_t, int32_t currentMs, float, float,
                                 int64_t, int32_t totalMs) {
        QMetaObject::invokeMethod(
            this, [this, currentMs, totalMs] { RavelinProgress(currentMs, totalMs); },
            Qt::QueuedConnection);
    });
    const QString sound = GetAppPath() + QStringLiteral("Data/click_22.wav");
    Ravelin.SetOnTerminate([this, sound](int32_t index, bool finished, bool failed,
                                         const std::string& message) {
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
        bbPause->setText(QStringLiteral("Resume"));
        bbPause->setProperty(kTag, 1);
    } else {
        Ravelin.Resume();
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
    SoundOn_ = MusicPlay_;
    BatchClock_.start();

    Converting_ = true;
    // Rows after the first are converted whatever their status.
    for (int row = first; row < lvInput->rowCount(); ++row) {
        AllDone_ = false;
        SetBusy(true);
        if (!StartRow(row))
            break;
        WaitForQueue();
        if (Stopped_)
            break;
    }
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

// Builds the row's job and starts it. False when the component refuses the input or the
// output (the row shows why; the queue ends without a message) or the program fails.
bool TfrmMain::StartRow(int row) {
    const rInputStreamInfo& record = *Records_[static_cast<size_t>(row)];
    Ravelin.ClearTasks();
    CurrentRow_ = row;
    Queue_.Started(row);
    ShowQueueRow(row);

    rJobChoice choice;
    choice.FormatIndex = cbFormats->currentIndex();
    choice.PresetIndex = cbPresets->currentIndex();
    choice.Naming = NameFormat_;
    choice.DefaultFolder = DefaultFolder().toStdString();
    choice.AmrNbEncoderAvailable = AmrNbEncoderAvailable();
    choice.ExtraInputOptions = Setup_.ExtraInputOptions;
    try {
        rConversionJob job = BuildJob(record, choice);
        const int index = Ravelin.AddInput(record.FileName, job.Input);
        if (index < 0)
            return RefuseRow(row, FromStd(Ravelin.LastErrMsg()));
        Ravelin.SetThreadPriority(tpNormal);
        if (!QDir().mkpath(FromStd(job.OutputFolder)))
            return RefuseRow(row, QStringLiteral("Cannot create the folder ") +
                                      FromStd(job.OutputFolder));
        if (!Ravelin.AddOutput(index, job.OutputPath, job.Output))
            return RefuseRow(row, FromStd(Ravelin.LastErrMsg()));
    } catch (const EEngineError& error) {
        return RefuseRow(row, FromStd(error.what()));
    } catch (const std::exception& fault) {
        ReportFault(row, fault);
        return false;
    }

    const QString caption = lvInput->item(row, 0)->text();
    labFileName->setText(QFileInfo(caption).fileName() +
                         QStringLiteral(" file is being converted."));
    Ravelin.Start(1);
    return true;
}

bool TfrmMain::RefuseRow(int row, const QString& message) {
    Queue_.Failed(row, message);
    ShowQueueRow(row);
    return false;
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

void TfrmMain::RavelinProgress(int32_t currentMs, int32_t totalMs) {
    if (CurrentRow_ < 0 || CurrentRow_ >= Queue_.Count())
        return;
    Queue_.Progressed(CurrentRow_, ProgressText(currentMs, totalMs, QLocale()));
    ShowQueueRow(CurrentRow_);
    pbProgress->setValue(ProgressPosition(currentMs, totalMs));
}

void TfrmMain::RavelinTerminate(int32_t index, bool finished, bool failed,
                                const std::string& message) {
    if (index < 0) {
        AllDone_ = true;
        return;
    }
    if (finished)
        Queue_.Finished(CurrentRow_);
    else if (failed)
        Queue_.Failed(CurrentRow_, FromStd(message));
    else
        Queue_.Stopped(CurrentRow_);
    ShowQueueRow(CurrentRow_);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FormClose();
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

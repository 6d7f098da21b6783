// The conversion queue: Convert runs the list's files one after another through the
// converter component, one single-task job per file, and follows them in the list, the
// progress bar and the status line. Stop, Pause and closing the window work while it runs.
#include "frmMain.h"

#include "CompletionSound.h"
#include "ConvertProgress.h"
#include "UnitFunction.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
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
    Ravelin.SetOnTerminate([this, sound](int32_t index, bool finished, bool, const std::string&) {
        QMetaObject::invokeMethod(
            this, [this, index, finished] { RavelinTerminate(index, finished); },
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
    // Returns once the running file has stopped converting; its end and the run's final
    // event then reach the waiting queue, which removes the partial output.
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
    QStringList progress;
    for (int row = 0; row < lvInput->rowCount(); ++row)
        progress << lvInput->item(row, kProgressColumn)->text();
    const int first = FirstRowToConvert(progress);
    // A list that is all done converts nothing and opens nothing.
    const bool openFolderAllowed = first < lvInput->rowCount();
    SoundOn_ = MusicPlay_;

    Converting_ = true;
    // Rows after the first are converted whatever their progress says.
    for (int row = first; row < lvInput->rowCount(); ++row) {
        AllDone_ = false;
        CurrentFinished_ = false;
        SetBusy(true);
        std::string outputPath;
        if (!StartRow(row, outputPath))
            break;
        WaitForQueue();
        if (Stopped_) {
            // Only a partial output goes: a file that ended just before Stop reached the
            // component is complete, and its row already says so.
            if (!CurrentFinished_)
                QFile::remove(FromStd(outputPath));
            break;
        }
    }
    Converting_ = false;

    if (!Stopped_ && OpenFolder_ && openFolderAllowed)
        OpenOutputFolder();
    SetBusy(false);
    if (CloseAfterQueue_) {
        CloseAfterQueue_ = false;
        close();
    }
}

// Builds the row's job and starts it. False, without a message, when the component refuses
// the input or the output; outputPath is the file the job writes.
bool TfrmMain::StartRow(int row, std::string& outputPath) {
    const rInputStreamInfo& record = *Records_[static_cast<size_t>(row)];
    Ravelin.ClearTasks();

    rJobChoice choice;
    choice.FormatIndex = cbFormats->currentIndex();
    choice.PresetIndex = cbPresets->currentIndex();
    choice.Naming = NameFormat_;
    choice.DefaultFolder = DefaultFolder().toStdString();
    choice.AmrNbEncoderAvailable = AmrNbEncoderAvailable();
    try {
        rConversionJob job = BuildJob(record, choice);
        outputPath = job.OutputPath;
        const int index = Ravelin.AddInput(record.FileName, job.Input);
        if (index < 0)
            return false;
        Ravelin.SetThreadPriority(tpNormal);
        if (!QDir().mkpath(FromStd(job.OutputFolder)))
            return false;
        if (!Ravelin.AddOutput(index, job.OutputPath, job.Output))
            return false;
    } catch (const std::exception&) {
        return false; // unloaded libraries or a format the builder does not know
    }

    CurrentRow_ = row;
    const QString caption = lvInput->item(row, 0)->text();
    labFileName->setText(QFileInfo(caption).fileName() +
                         QStringLiteral(" file is being converted."));
    Ravelin.Start(1);
    return true;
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
    if (QTableWidgetItem* item = lvInput->item(CurrentRow_, kProgressColumn))
        item->setText(ProgressText(currentMs, totalMs, QLocale()));
    pbProgress->setValue(ProgressPosition(currentMs, totalMs));
}

void TfrmMain::RavelinTerminate(int32_t index, bool finished) {
    if (index < 0) {
        AllDone_ = true;
        return;
    }
    if (!finished)
        return; // a failed or stopped file keeps the last percentage it showed
    CurrentFinished_ = true;
    if (QTableWidgetItem* item = lvInput->item(CurrentRow_, kProgressColumn))
        item->setText(QStringLiteral("100%"));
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

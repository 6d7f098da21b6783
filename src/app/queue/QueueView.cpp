#include "queue/QueueView.h"

#include "queue/ConvertProgress.h"
#include "widgets/FixedLayout.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <utility>

namespace cw {

namespace {

const char* const kTag = "Tag"; // the buttons' mode: 0 idle/running, 1 converting/paused

QString FileNameOf(const rQueueRow& row) {
    return QFileInfo(QString::fromStdString(row.Record.FileName)).fileName();
}

QString TimeLeftText(std::chrono::seconds left) {
    const int64_t minutes = RoundedMinutes(left);
    if (minutes < 1)
        return TQueueView::tr("less than a minute left");
    if (minutes < 60)
        return TQueueView::tr("about %1 min left").arg(minutes);
    return TQueueView::tr("about %1 h %2 min left")
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ConvertingLine(const QStringList& fileNames, bool paused) {
    if (fileNames.isEmpty()) // between two files, or waiting for files being read
        return paused ? TQueueView::tr("Paused.") : TQueueView::tr("Reading files…");
    if (fileNames.size() == 1)
        return (paused ? TQueueView::tr("%1 file is paused.")
                       : TQueueView::tr("%1 file is being converted."))
            .arg(fileNames.front());
    const QString names =
        TQueueView::tr("%1 and %2")
            .arg(fileNames.mid(0, fileNames.size() - 1).join(QStringLiteral(", ")),
                 fileNames.back());
    return (paused ? TQueueView::tr("%1 are paused.") : TQueueView::tr("%1 are being converted."))
        .arg(names);
}

QString SavedLine(const rQueueRow& row) {
    const QString output = QFileInfo(QString::fromStdString(row.OutputPath)).fileName();
    return (row.Status == TFileStatus::fsWarned
                ? TQueueView::tr("%1 was saved as %2, with a warning.")
                : TQueueView::tr("%1 was saved as %2."))
        .arg(FileNameOf(row), output);
}

QString TimeLeftLine(const TQueueRunner& runner) {
    if (runner.State() == TQueueState::qsPaused) {
        const auto left = runner.PausedTimeLeft();
        // Only the length is known: the end moves for as long as the pause lasts.
        return left ? TQueueView::tr("paused, %1").arg(TimeLeftText(*left))
                    : TQueueView::tr("paused");
    }
    const auto left = runner.TimeLeft();
    if (!left)
        return QString();
    const QTime finish = QDateTime::currentDateTime().addSecs(left->count()).time();
    return TQueueView::tr("%1, done at %2")
        .arg(TimeLeftText(*left), finish.toString(QStringLiteral("HH:mm")));
}

TQueueView::TQueueView(const TQueueModel& rows, TQueueRunner& runner, rControls controls,
                       QObject* parent)
    : QObject(parent), Rows_(rows), Runner_(runner), Controls_(controls) {
    // One size for each button, whichever caption it shows.
    ShrinkToFit(Controls_.Convert, {tr("Convert"), tr("Stop"), tr("Stopping...")});
    ShrinkToFit(Controls_.Pause, {tr("Pause"), tr("Resume")});
    QObject::connect(Controls_.Convert, &QPushButton::clicked, this, [this] { ConvertClicked(); });
    QObject::connect(Controls_.Pause, &QPushButton::clicked, this, [this] { PauseClicked(); });
    rQueueEvents events;
    events.StateChanged = [this](TQueueState state) { StateChanged(state); };
    events.FileStarted = [this](uint64_t) { ShowProgress(); };
    events.FileProgressed = [this](uint64_t, const rSlotProgress&) { ShowProgress(); };
    events.FileEnded = [this](uint64_t id) {
        const rQueueRow* row = Rows_.Row(id);
        if (row != nullptr && IsConverted(row->Status) && !row->OutputPath.empty())
            LastSaved_ = SavedLine(*row);
        ShowProgress();
    };
    events.RunEnded = [this](const rRunSummary& summary) {
        if (OnRunEnded)
            OnRunEnded(summary);
    };
    Runner_.SetEvents(std::move(events));
    ShowButtons(Runner_.State());
}

// The button both starts and stops, so the second click of a double click would undo the
// first: a click that would turn back what the one before did is taken as part of it when it
// comes within the desktop's double-click interval.
void TQueueView::ConvertClicked() {
    const bool undoesLast =
        LastClick_.isValid() && LastClick_.elapsed() < QApplication::doubleClickInterval();
    switch (Runner_.State()) {
    case TQueueState::qsIdle:
        if (undoesLast && LastClickStopped_)
            return;
        LastClick_.start();
        LastClickStopped_ = false;
        if (OnConvert)
            OnConvert();
        break;
    case TQueueState::qsRunning:
    case TQueueState::qsPaused:
        if (undoesLast && !LastClickStopped_)
            return;
        LastClick_.start();
        LastClickStopped_ = true;
        Runner_.Stop();
        break;
    case TQueueState::qsStopping:
        break; // a click that came while the button said so
    }
}

void TQueueView::PauseClicked() {
    if (Runner_.State() == TQueueState::qsRunning)
        Runner_.Pause();
    else if (Runner_.State() == TQueueState::qsPaused)
        Runner_.Resume();
}

void TQueueView::StateChanged(TQueueState state) {
    ShowButtons(state);
    const bool busy = state != TQueueState::qsIdle;
    if (busy)
        ShowProgress();
    if (busy != Busy_) {
        Busy_ = busy;
        if (busy) {
            LastSaved_.clear();
        } else {
            ShowTimeLeft(QString());
            // The output's own name is known only now: a name taken meanwhile moves it on.
            ShowFileLine(std::exchange(LastSaved_, QString()));
            Controls_.Progress->setValue(0);
        }
        if (OnBusyChanged)
            OnBusyChanged(busy);
    }
}

// Convert becomes Stop while the queue runs; while it stops, the button says so and takes no
// click. Pause shows whether the run is paused.
void TQueueView::ShowButtons(TQueueState state) {
    QPushButton* convert = Controls_.Convert;
    QPushButton* pause = Controls_.Pause;
    const bool idle = state == TQueueState::qsIdle;
    const bool stopping = state == TQueueState::qsStopping;
    convert->setText(idle ? tr("Convert") : stopping ? tr("Stopping...") : tr("Stop"));
    convert->setProperty(kTag, idle ? 0 : 1);
    if (stopping)
        convert->setEnabled(false);
    else if (!idle)
        convert->setEnabled(true);
    const bool paused = state == TQueueState::qsPaused;
    pause->setText(paused ? tr("Resume") : tr("Pause"));
    pause->setProperty(kTag, paused ? 1 : 0);
    pause->setEnabled(!stopping);
    pause->setVisible(!idle);
}

// One file at a time: the bar is the file's percentage and the line names it, as ever. With
// several, the bar is the run's media converted over all of it and the line names them all.
void TQueueView::ShowProgress() {
    if (Runner_.State() == TQueueState::qsIdle)
        return;
    QStringList names;
    const rQueueRow* single = nullptr;
    for (uint64_t id : Runner_.ConvertingRows())
        if (const rQueueRow* row = Rows_.Row(id)) {
            names << FileNameOf(*row);
            single = row;
        }
    if (Runner_.Concurrency() > 1)
        Controls_.Progress->setValue(static_cast<int>(std::floor(Runner_.DoneFraction() * 100)));
    else if (single != nullptr)
        Controls_.Progress->setValue(
            single->Progressed ? ProgressPosition(single->DoneMs, single->TotalMs) : 0);
    ShowTimeLeft(TimeLeftLine(Runner_));
    ShowFileLine(ConvertingLine(names, Runner_.State() == TQueueState::qsPaused));
}

// A line longer than its room (long names, many files at once) loses its middle; the whole
// of it is in the tooltip.
void TQueueView::ShowFileLine(const QString& text) {
    QLabel* label = Controls_.FileName;
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width());
    if (label->text() != shown)
        label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

// The time left shares the line under the progress bar with the file's name, which gives
// it room while it shows.
void TQueueView::ShowTimeLeft(const QString& text) {
    QLabel* timeLeft = Controls_.TimeLeft;
    QLabel* fileName = Controls_.FileName;
    if (timeLeft->text() == text && timeLeft->isHidden() == text.isEmpty())
        return;
    timeLeft->setText(text);
    timeLeft->setVisible(!text.isEmpty());
    fileName->resize(text.isEmpty() ? Controls_.FileNameWidth : timeLeft->x() - fileName->x(),
                     fileName->height());
}

} // namespace cw

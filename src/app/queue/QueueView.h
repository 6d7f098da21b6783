#pragma once

#include "job/QueueModel.h"
#include "job/QueueRunner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The conversion queue as the main window shows it: the Convert/Stop and Pause/Resume
// buttons, the progress bar and the line under it, following the runner's state and
// reports. The view holds no state of the queue's own: every change is read off the runner
// and the model.
namespace cw {

// The line under the progress bar while files convert: "clip.avi file is being converted."
// for one, "a.avi and b.avi are being converted." for several; "… is paused." / "… are
// paused." while paused; with nothing under way, "Paused." or that files are being read.
QString ConvertingLine(const QStringList& fileNames, bool paused);
// The status line once a row's conversion has saved its output under its final name.
QString SavedLine(const rQueueRow& row);

// The time-left text: the runner's estimate and the local time it will be done ("about 3 min
// left, done at 14:32"); while paused, "paused, about 3 min left" (or "paused").
QString TimeLeftLine(const TQueueRunner& runner);

class TQueueView : public QObject {
    Q_OBJECT

public:
    struct rControls {
        QPushButton* Convert;
        QPushButton* Pause;
        QProgressBar* Progress;
        QLabel* FileName;
        QLabel* TimeLeft;
        int FileNameWidth; // of FileName while no time left shows beside it
    };

    // Follows runner over rows; both must outlive the view. Takes over the runner's events:
    // what the window needs of them it hears through the handlers below.
    TQueueView(const TQueueModel& rows, TQueueRunner& runner, rControls controls, QObject* parent);

    // Convert was pressed while idle: the window checks the list and starts a run.
    std::function<void()> OnConvert;
    // The runner went from idle to busy or back.
    std::function<void(bool busy)> OnBusyChanged;
    std::function<void(const rRunSummary& summary)> OnRunEnded;

private:
    void ConvertClicked();
    void PauseClicked();
    void StateChanged(TQueueState state);
    void ShowButtons(TQueueState state);
    void ShowProgress();
    void ShowTimeLeft(const QString& text);
    void ShowFileLine(const QString& text);

    const TQueueModel& Rows_;
    TQueueRunner& Runner_;
    rControls Controls_;
    bool Busy_ = false;
    QString LastSaved_;       // SavedLine of the run's last converted row; shown once the run ends
    QElapsedTimer LastClick_; // since the last click that started or stopped the queue
    bool LastClickStopped_ = false; // that click was a Stop
};

} // namespace cw

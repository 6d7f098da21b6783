#pragma once

#include "player/Player.h"
#include "player/SeekKeys.h"

#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

// The player control panel: a black video area, a position bar, play/pause and stop, a
// volume bar, a mute box and the status labels, driving one player. The preview window and
// the Trim page of the settings dialog each hold one; TPanelKind says which, for the few
// points where they differ.
namespace cw {

class TTrackBar;
class TVideoPanel;

enum class TPanelKind {
    pkPreview, // 400 x 250 video, 390-pixel bar, automatic ticks
    pkTrim,    // 340 x 250 video, 340-pixel bar, manual ticks
};

// The position bar's arithmetic, one step per pixel of a bar whose maximum is its width, in
// 64 bits (a duration in microseconds times a pixel count overflows 32 bits).
// Where the bar stands at APTS of duration; both in microseconds, duration > 0.
int BarPosition(int64_t APTS, int64_t duration, int barMax);
// The time a bar position stands for; 0 on a bar without range.
int64_t BarTime(int position, int barMax, int64_t duration);

class TPlayerPanel : public QWidget {
    Q_OBJECT

public:
    // libraryFolder: where the player's libraries are loaded from when they are not yet.
    TPlayerPanel(TPanelKind kind, const QString& libraryFolder, QWidget* parent);
    // Stops with waiting: no thread of the player outlives the panel.
    ~TPlayerPanel() override;

    void SetFileName(const QString& fileName) { FileName_ = fileName; }
    // Loads the player's libraries unless they are loaded; on failure shows the loader's text
    // in a message box and answers false.
    bool LoadLibraries();

    TFFPlayer& Player() { return FFPlayer; }
    // The play state kept in bbPlay's "Tag": 0 idle, 1 playing, 2 paused.
    int PlayTag() const;
    // The duration of the open file in microseconds (-1 unknown, 0 none yet).
    int64_t Duration() const { return Duration_; }
    TTrackBar* PositionBar() const { return tbPreview; }
    QPushButton* PlayButton() const { return bbPlay; }
    QPushButton* StopButton() const { return bbStop; }
    // Runs action once the moves of the keys pressed before have shown their pictures (at
    // once when none is on its way): keys come faster than pictures, and each key acts on the
    // picture the keys before it went to.
    void AfterKeyMoves(std::function<void()> action);

    // The player's events land here, on the GUI thread (state events are queued to it).
    void FFPlayerFileOpen(int64_t ADuration, int32_t AFrameWidth, int32_t AFrameHeight,
                          int32_t& AScreenWidth, int32_t& AScreenHeight);
    void FFPlayerPosition(int64_t APTS);
    void FFPlayerState(TPlayState AState);

signals:
    // A file was opened (after FFPlayerFileOpen has done its part); microseconds.
    void Opened(qint64 ADuration);
    // A position was shown (after FFPlayerPosition has done its part).
    void Positioned(qint64 APTS);
    // bbStop was pressed and playback has ended.
    void StopClicked();

private:
    void CreateControls();
    void ConnectControls();
    // The keys of the player windows, acting wherever the window's focus is not in a text
    // field (a text field keeps the keys it uses; see QShortcut).
    void CreateKeys();
    void AddKey(const QKeySequence& key, const std::function<void()>& action);
    void PlayPauseKey();
    void SeekKey(TSeekKey key);
    void RunQueuedKeys();
    void SetPlayTag(int tag);
    void ShowMessage(const std::string& text);

    void bbPlayClick();
    void bbStopClick();
    void tbVolumeChange();
    void tbPreviewMouseDown();
    void tbPreviewMouseUp(Qt::MouseButtons stillDown);
    void cbMuteClick();

    const TPanelKind Kind_;
    const QString LibraryFolder_;
    QString FileName_;
    int64_t Duration_ = 0;
    bool Updating_ = false; // the bar is moved by the panel, not by the user
    // The player's Open or Stop(true) waits, serving the window's events meanwhile: a click
    // then must not start another, and a Stop gives up the file being opened.
    bool Waiting_ = false;
    bool StoppedWhileOpening_ = false;

    QLabel* labStatus = nullptr;
    QLabel* labState = nullptr;
    QLabel* labPts = nullptr;
    QLabel* labDuration = nullptr;
    TVideoPanel* panPreview = nullptr;
    TTrackBar* tbPreview = nullptr;
    QPushButton* bbPlay = nullptr;
    QPushButton* bbStop = nullptr;
    QCheckBox* cbMute = nullptr;
    QLabel* labVoice = nullptr;
    QSlider* tbVolume = nullptr;
    // Places a key's seek the player could not take at once and runs the keys that wait.
    QTimer* KeyTimer_ = nullptr;
    std::deque<std::function<void()>> KeyQueue_; // keys pressed while a move was on its way
    TKeySeeker KeySeeker_{FFPlayer};             // told of every position shown
    TFFPlayer FFPlayer; // last: stopped before the controls its events reach go
};

} // namespace cw

#pragma once

#include "list/ProbeQueue.h"
#include "queue/QueueStore.h"

#include "converter/Ravelin.h"
#include "job/JobBuilder.h"
#include "job/OutputNaming.h"
#include "job/QueueModel.h"
#include "job/QueueRunner.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSettings;
class QTableView;
class QToolBar;
class QToolButton;

namespace cw {

class TInputListModel;
class TQueueView;

// Where the main window keeps its settings and finds its libraries. The defaults are the
// user's store and the program's Dll folder; tests point both elsewhere.
struct rMainWindowSetup {
    QString SettingsFile;  // an INI file; empty: the user's store of the application
    QString LibraryFolder; // with a trailing '/'; empty: GetAppPath() + "Dll/"
    // Option lines added to every job's input; tests read inputs at their own pace ("re=1")
    // to meet a conversion surely under way.
    std::string ExtraInputOptions;
    // Files the program was started with (its command line, or a file manager's "Open
    // with"), added as if dropped once the libraries are loaded.
    QList<QUrl> StartUrls;
    // The file the list is kept in while the window runs (see TQueueStore): a start that finds
    // it left by a run that did not close the window offers to restore it. Empty keeps no
    // list; the program gives DefaultQueueFile().
    QString QueueFile;
    // A batch that took at least this long and ended while the window was not active is
    // announced by a desktop notification.
    qint64 NoticeAfterMs = 60000;
    // The D-Bus address of the bus whose notification service is asked; empty: the session bus.
    QString NotificationBus;
    // Ends the program with a status, after a termination signal; empty: the application's
    // event loop ends (QApplication::exit).
    std::function<void(int status)> Exit;
};

class TBatchNotice;

// The main window: the input list, the format, preset and output folder choice, and the
// conversion controls. Controls carry their names as object names.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(rMainWindowSetup setup = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    const rNameFormat& NameFormat() const { return NameFormat_; }
    bool OpenFolder() const { return OpenFolder_; }
    bool MusicPlay() const { return MusicPlay_; }
    // How many completion sounds have played since the window opened.
    int SoundsPlayed() const { return SoundsPlayed_.load(); }

    // The input list (InputList.cpp): one row of the queue model per file.
    const TQueueModel& QueueModel() const { return Queue_; }
    TQueueModel& QueueModel() { return Queue_; }
    // True when a row's file name equals name, letter case ignored.
    bool IsListed(const QString& name) const;
    // The settings of the file in row; none outside the list. Valid until the list changes.
    const rInputStreamInfo* RowRecord(int row) const;
    // Adds the files as the Add action does with the names the user picked. Returns at once:
    // each file gets a row in the order given, which says it is being read until its reading
    // is over; unreadable ones leave the list and are named in one message at the end.
    void AddFiles(const QStringList& names);
    // True while added files are still being read (rows may still change or go, the message
    // of unreadable files may still come).
    bool Probing() const { return Probes_ && Probes_->Busy(); }
    // Adds the local files among urls as a drop of them on the window does.
    void AddDroppedUrls(const QList<QUrl>& urls);
    // Files a second start of the program handed over: the window comes to the front and
    // adds them as a drop does, at once or, while the queue runs, once it is idle again.
    void AddHandedOverUrls(const QList<QUrl>& urls);

    // The conversion queue (ConvertQueue.cpp).
    TQueueState QueueState() const { return Runner_->State(); }
    bool Converting() const { return QueueState() != TQueueState::qsIdle; }
    // What a termination signal does (SIGTERM, SIGINT, SIGHUP): the settings are saved and
    // the list is kept for the next start; running conversions stop at once (their partial
    // outputs removed) and stay in the list to be converted again; then the program ends
    // with 128 + signal.
    void EndOnSignal(int signal);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AddWaitingHandOvers();
    // frmMainLayout.cpp: creates every control at its place.
    void CreateControls();
    void CreateActions();
    void CreateKeys();
    void CreateGettingStarted();
    void CreateInputList();
    void CreateOutputGroup();
    void CreateConvertGroup();
    void CreateContactMenu();

    void FormCreate();
    void FormShow();
    void FormClose();
    std::unique_ptr<QSettings> OpenSettings() const;

    void actRemoveUpdate();
    void actBrowseExecute();
    void actSettingsExecute();
    void cbFormatsClick();
    void tbContactMouseDown(Qt::MouseButton button);
    void pmOurSiteClick();
    void pmEmailClick();
    void pmNewsClick();

    // InputList.cpp
    void ConnectInputList();
    void actAddExecute();
    void actRemoveExecute();
    void actRemoveAllExecute();
    void actPreviewExecute();
    void actConvertAgainExecute();
    // The row the preview and the settings work on: the first selected one, row 0 when
    // none is selected (it is selected then); -1 for an empty list.
    int ChosenRow();
    std::vector<int> SelectedRows() const;
    // Reads the rows' files as one batch; its number.
    uint64_t ReadRows(const std::vector<uint64_t>& rows);
    void AddProbedFile(uint64_t batch, uint64_t row, rProbedFile probed);
    void EndProbedBatch(uint64_t batch);
    void ShowProbing(bool probing);
    // Drops the files still being read, without a message (the window closes).
    void CancelProbing();
    void DeleteRow(int row);
    void SelectRow(int row);

    // SavedQueue.cpp
    void ConnectSavedQueue();
    void ScheduleQueueSave();
    void SaveQueue();
    void OfferSavedQueue();
    void RestoreQueue(const rSavedQueue& saved);
    void RestoreChoice(const rSavedChoice& choice);
    rSavedChoice SavedChoice() const;
    // Gives a file being restored its saved row back, or leaves it out; false when the file
    // is not one being restored.
    bool RestoreProbedFile(uint64_t row, rProbedFile& probed);
    void ReportRestoreGone();
    void EndSavedQueue();

    // ConvertQueue.cpp
    void ConnectConvertQueue();
    void StartQueue();
    void SetBusy(bool busy);
    void QueueEnded(const rRunSummary& summary);
    rJobChoice JobChoice() const;
    bool PreflightQueue();
    void OpenOutputFolder();
    void EndAfterSignal();
    // Announces the batch that ended when it was long and the window is not being looked at
    // (frmMain.cpp).
    void NoticeBatchEnd(const rRunSummary& summary);

    rMainWindowSetup Setup_;
    TRavelin Ravelin; // loads the converter's libraries; the runner converts with its own
    rNameFormat NameFormat_;
    bool OpenFolder_ = false;
    bool MusicPlay_ = false;
    int ConcurrentFiles_ = 1; // files the queue converts at the same time
    bool Shown_ = false;      // the libraries are loaded on the first show only
    int SettingsPage_ = 0;    // the settings page shown when the dialog last closed

    // The list: its rows, read from disk as they are added, converted by the runner.
    // Declared before everything that observes it, so that it goes last.
    TQueueModel Queue_;
    std::unique_ptr<TQueueRunner> Runner_;
    std::unique_ptr<TInputListModel> ListModel_;
    TQueueView* QueueView_ = nullptr; // owned by this window
    QStringList Dropped_;             // the names of a drop while it is being added
    QList<QUrl> HandedOver_;          // files handed over while the queue ran
    bool DroppedFlag_ = false;
    int LastDeleted_ = -1;                // index of the row deleted last
    bool AnyRowRead_ = false;             // a file has been read into the list since the start
    std::unique_ptr<TProbeQueue> Probes_; // reads added files; made with the list's actions
    // By batch: the unreadable names found so far, by row id (so in the order given).
    std::map<uint64_t, std::map<uint64_t, QString>> ProbeErrors_;

    // Queue state, all on the GUI thread.
    bool CloseAfterQueue_ = false; // the window was closed while the queue ran
    int EndSignal_ = 0;            // the termination signal being handled, or 0
    bool EndedBySignal_ = false;   // the list is saved and the program is ending
    QElapsedTimer BatchClock_;     // started with each run of the queue
    TBatchNotice* Notice_ = nullptr;

    // The saved list, on the GUI thread: kept from the libraries' load (once a saved list has
    // been restored or declined) until the window closes normally.
    TQueueStore QueueStore_;
    std::unique_ptr<TQueueModelObserver> SaveOnChange_; // schedules a save on every change
    bool KeepQueue_ = false;
    bool QueueSavePending_ = false; // a save is queued on the event loop
    // The saved rows being read back, by row id, the batch they are read in, and the names
    // of those left out.
    std::map<uint64_t, rSavedRow> Restoring_;
    uint64_t RestoreBatch_ = 0;
    QStringList RestoreGone_;
    // Read by the conversions' threads, which play the completion sound.
    std::atomic<bool> SoundOn_{false};
    std::atomic<int> SoundsPlayed_{0};

    // Controls, owned by their Qt parents.
    QToolBar* tbMenu = nullptr;
    QToolButton* tbContact = nullptr;
    QMenu* pmContact = nullptr;
    QFrame* panInput = nullptr;
    QFrame* panFront = nullptr;
    QTableView* lvInput = nullptr;
    QFrame* panBack = nullptr;
    QPushButton* bbAdd = nullptr;
    QPushButton* bbRemove = nullptr;
    QPushButton* bbSettings = nullptr;
    QGroupBox* gbOutput = nullptr;
    QComboBox* cbFormats = nullptr;
    QComboBox* cbPresets = nullptr;
    QLineEdit* edtOutPath = nullptr;
    QPushButton* bbBrowse = nullptr;
    QGroupBox* gbConvert = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* labFileName = nullptr;
    static constexpr int kFileNameWidth = 500; // the file's line when no time left shows
    QLabel* labTimeLeft = nullptr;
    QPushButton* bbPause = nullptr;
    QPushButton* bbConvert = nullptr;

    QAction* actAdd = nullptr;
    QAction* actRemove = nullptr;
    QAction* actRemoveAll = nullptr;
    QAction* actPreview = nullptr;
    QAction* actSettings = nullptr;
    QAction* actBrowse = nullptr;
    QAction* actConvertAgain = nullptr;
    QMenu* pmInput = nullptr;
};

} // namespace cw

#pragma once

#include "list/ProbeQueue.h"
#include "queue/QueueState.h"
#include "queue/QueueStore.h"

#include "converter/Ravelin.h"
#include "job/JobBuilder.h"
#include "job/QueueEstimate.h"
#include "job/OutputNaming.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <atomic>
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
class QTableWidget;
class QToolBar;
class QToolButton;

namespace cw {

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

    // The input list (InputList.cpp).
    // True when a row's file name equals name, letter case ignored.
    bool IsListed(const QString& name) const;
    // The settings of the file in row, owned by the row; none outside the list.
    rInputStreamInfo* RowRecord(int row);
    // Adds the files as the Add action does with the names the user picked. Returns at once:
    // the files are read off the GUI thread and become rows in the order given as their
    // reading finishes; unreadable ones are reported in one message at the end.
    void AddFiles(const QStringList& names);
    // True while added files are still being read (rows may still arrive, the message of
    // unreadable files may still come). Removing rows and converting wait until it is false.
    bool Probing() const { return Probes_ && Probes_->Busy(); }
    // Adds the local files among urls as a drop of them on the window does.
    void AddDroppedUrls(const QList<QUrl>& urls);

    // The conversion queue (ConvertQueue.cpp).
    bool Converting() const { return Converting_; }
    const TConvertQueueState& QueueState() const { return Queue_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // frmMainLayout.cpp: creates every control at its place.
    void CreateControls();
    void CreateActions();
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
    // The row the preview and the settings work on: the first selected one, row 0 when
    // none is selected (it is selected then); -1 for an empty list.
    int ChosenRow();
    void AddProbedFile(rProbedFile probed);
    void EndProbedBatch();
    void ShowProbing(bool probing);
    // Drops the files still being read, without a message (the window closes).
    void CancelProbing();
    void AddRow(rProbedFile probed);
    void DeleteRow(int row);
    void SelectRow(int row);

    // SavedQueue.cpp
    void ConnectSavedQueue();
    void ScheduleQueueSave();
    void SaveQueue();
    void OfferSavedQueue();
    void RestoreRows(const std::vector<rSavedRow>& rows);
    // Gives a file being restored its saved row back, or leaves it out; false when the file
    // is not one being restored.
    bool RestoreProbedFile(rProbedFile& probed);
    void ReportRestoreGone();
    void EndSavedQueue();

    // ConvertQueue.cpp
    void ConnectConvertQueue();
    void bbConvertClick();
    void bbPauseClick();
    void SetBusy(bool busy);
    void RunQueue();
    void RunRowsInTurn(int first);
    bool StartRow(int row);
    enum class TRowTask { rtAdded, rtRefused, rtFault };
    TRowTask AddRowTask(int row);
    int TaskRow(int32_t index) const;
    // ConvertTogether.cpp: several files at the same time.
    void RunRowsTogether(int first);
    void ShowConvertingCount();
    void ShowRunProgress(int32_t index, int32_t currentMs, int32_t totalMs);
    rJobChoice JobChoice() const;
    bool PreflightQueue(int first);
    void BeginEstimate(int first);
    void UpdateTimeLeft();
    void ShowTimeLeft(const QString& text);
    size_t EstimateIndex(int row) const;
    TRowTask RefuseRow(int row, const QString& message);
    void ReportFault(int row, const std::exception& fault);
    void ShowQueueRow(int row);
    void WaitForQueue();
    void OpenOutputFolder();
    // Announces the batch that started at firstRow when it was long and the window is not
    // being looked at (frmMain.cpp).
    void NoticeBatchEnd(int firstRow);
    void RavelinProgress(int32_t index, int32_t currentMs, int32_t totalMs);
    void RavelinTerminate(int32_t index, bool finished, bool failed, const std::string& message);

    rMainWindowSetup Setup_;
    TRavelin Ravelin;
    rNameFormat NameFormat_;
    bool OpenFolder_ = false;
    bool MusicPlay_ = false;
    int ConcurrentFiles_ = 1; // files the queue converts at the same time
    bool Shown_ = false;      // the libraries are loaded on the first show only
    int SettingsPage_ = 0;    // the settings page shown when the dialog last closed

    // One record per list row, in row order; rows are only ever added and removed here.
    std::vector<std::unique_ptr<rInputStreamInfo>> Records_;
    QStringList Dropped_; // the names of a drop while it is being added
    bool DroppedFlag_ = false;
    int LastDeleted_ = -1;                // index of the row deleted last
    std::unique_ptr<TProbeQueue> Probes_; // reads added files; made with the list's actions
    QString ProbeErrors_;                 // the unreadable names of the batch being delivered

    // Queue state, all on the GUI thread: the component's events are handed over to it.
    TConvertQueueState Queue_; // one status per list row
    bool Converting_ = false;
    bool AllDone_ = false;
    bool Stopped_ = true;
    bool CloseAfterQueue_ = false;  // the window was closed while the queue ran
    std::vector<int> TaskRows_;     // the list row of each task of the current run
    std::vector<int> TaskPercents_; // ConvertTogether.cpp: each task's share done, in %
    TQueueEstimate Estimate_;       // the time left of the rows from EstimateFirstRow_ on
    int EstimateFirstRow_ = 0;
    QElapsedTimer BatchClock_; // started with each run of the queue
    TBatchNotice* Notice_ = nullptr;

    // The saved list, on the GUI thread: kept from the libraries' load (once a saved list has
    // been restored or declined) until the window closes normally.
    TQueueStore QueueStore_;
    bool KeepQueue_ = false;
    bool QueueSavePending_ = false; // a save is queued on the event loop
    // The saved rows being read back, by file name, and the names of those left out.
    std::map<QString, rSavedRow> Restoring_;
    QStringList RestoreGone_;
    // Read by the notification threads, which play the completion sound.
    std::atomic<bool> SoundOn_{false};
    std::atomic<int> SoundsPlayed_{0}; // written on notification threads

    // Controls, owned by their Qt parents.
    QToolBar* tbMenu = nullptr;
    QToolButton* tbContact = nullptr;
    QMenu* pmContact = nullptr;
    QFrame* panInput = nullptr;
    QFrame* panFront = nullptr;
    QTableWidget* lvInput = nullptr;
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
    QMenu* pmInput = nullptr;
};

} // namespace cw

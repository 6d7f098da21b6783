// The saved list: the window keeps its files with their trims, tags and statuses, and the
// format, preset, naming and folder they are converted with, on disk whenever they change, so
// that a run that ends without closing the window (a crash, a kill, a signal) can be taken up
// again; the next start offers to restore them, and a normal close removes them.
#include "windows/frmMain.h"

#include "UnitConst.h"
#include "list/InputListModel.h"

#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>

#include <functional>

namespace cw {

namespace {

constexpr const char* kRestoreQuestion = QT_TRANSLATE_NOOP(
    "cw::TfrmMain", "Clipwright did not close normally last time. Restore its list of files "
                    "(%1), with their trims, tags and what was converted already?");
constexpr const char* kFilesGone = QT_TRANSLATE_NOOP(
    "cw::TfrmMain", "These files are no longer there or can no longer be read, and were left "
                    "out:");

// Saves the list whenever a row settles (added, removed, read, started, ended, edited);
// progress alone writes nothing.
class TSaveOnChange : public TQueueModelObserver {
public:
    TSaveOnChange(TQueueModel& rows, std::function<void()> save)
        : Rows_(rows), Save_(std::move(save)) {
        Rows_.AddObserver(this);
    }
    ~TSaveOnChange() override { Rows_.RemoveObserver(this); }
    void RowsInserted(int, int) override { Save_(); }
    void RowRemoved(int) override { Save_(); }
    void RowChanged(int, TRowChange change) override {
        if (change == TRowChange::rcSettled)
            Save_();
    }

private:
    TQueueModel& Rows_;
    std::function<void()> Save_;
};

} // namespace

void TfrmMain::ConnectSavedQueue() {
    QueueStore_ = TQueueStore(Setup_.QueueFile);
    SaveOnChange_ = std::make_unique<TSaveOnChange>(Queue_, [this] { ScheduleQueueSave(); });
}

// Saved once the event loop comes round: one write for a whole add or removal, and the list
// and its records are consistent by then.
void TfrmMain::ScheduleQueueSave() {
    if (!KeepQueue_ || QueueSavePending_)
        return;
    QueueSavePending_ = true;
    QMetaObject::invokeMethod(this, &TfrmMain::SaveQueue, Qt::QueuedConnection);
}

rSavedChoice TfrmMain::SavedChoice() const {
    rSavedChoice choice;
    choice.FormatIndex = cbFormats->currentIndex();
    choice.PresetIndex = cbPresets->currentIndex();
    choice.Naming = NameFormat_;
    choice.Naming.OutputFolder = edtOutPath->text().toStdString();
    return choice;
}

void TfrmMain::SaveQueue() {
    QueueSavePending_ = false;
    // While rows are being restored the file on disk still holds all of them.
    if (!KeepQueue_ || !Restoring_.empty())
        return;
    rSavedQueue saved;
    saved.Choice = SavedChoice();
    for (int row = 0; row < Queue_.Count(); ++row) {
        const rQueueRow& file = Queue_.At(row);
        saved.Rows.push_back({file.Record, file.Status, file.Message, file.OutputPath});
    }
    QueueStore_.Save(saved); // a list that cannot be kept is no reason to stop converting
}

// Called once the libraries are loaded, before any file is added.
void TfrmMain::OfferSavedQueue() {
    // Another window of the program runs on the same list: this one keeps none.
    if (!QueueStore_.Claim())
        return;
    const rSavedQueue saved = QueueStore_.Load();
    if (saved.Rows.empty()) {
        KeepQueue_ = true;
        return;
    }
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kAppTitle),
                    tr(kRestoreQuestion).arg(saved.Rows.size()), QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (EndSignal_ != 0)
        return; // a signal ended the program under the question: the list stays unanswered
    // Kept from now on, and not before: until the question is answered the file holds the
    // list of the run before, which nothing may overwrite.
    KeepQueue_ = true;
    if (answer == QMessageBox::Yes)
        RestoreQueue(saved);
    else
        QueueStore_.Remove();
}

// The rows come back at once, in their saved order, and are read again as added files are.
// Files that are gone or can no longer be read as media are left out and named once, when
// the last one has been read.
void TfrmMain::RestoreQueue(const rSavedQueue& saved) {
    RestoreChoice(saved.Choice);
    std::vector<rQueueRow> rows;
    std::vector<const rSavedRow*> sources;
    for (const rSavedRow& row : saved.Rows) {
        if (IsListed(QString::fromStdString(row.Record.FileName)))
            continue;
        rQueueRow& listed = rows.emplace_back();
        listed.Record = row.Record;
        listed.Status = TFileStatus::fsReading;
        sources.push_back(&row);
    }
    const std::vector<uint64_t> ids = Queue_.Append(std::move(rows));
    for (size_t i = 0; i < ids.size(); ++i)
        Restoring_.emplace(ids[i], *sources[i]);
    RestoreBatch_ = ReadRows(ids);
}

// The format, preset, naming and folder the list was to be converted with.
void TfrmMain::RestoreChoice(const rSavedChoice& choice) {
    if (choice.FormatIndex < 0 || choice.FormatIndex >= cbFormats->count())
        return;
    cbFormats->setCurrentIndex(choice.FormatIndex); // sets the format's extension too
    if (choice.PresetIndex >= 0 && choice.PresetIndex < cbPresets->count())
        cbPresets->setCurrentIndex(choice.PresetIndex);
    const std::string extension = NameFormat_.Extension;
    NameFormat_ = choice.Naming;
    NameFormat_.Extension = extension;
    NameFormat_.Pattern = ReplaceExtension(NameFormat_.Pattern, extension);
    edtOutPath->setText(QString::fromStdString(choice.Naming.OutputFolder));
}

bool TfrmMain::RestoreProbedFile(uint64_t row, rProbedFile& probed) {
    auto saved = Restoring_.extract(row);
    if (saved.empty())
        return false;
    if (!probed.Record) {
        RestoreGone_ << probed.Name;
        Queue_.Remove(row);
        return true;
    }
    AnyRowRead_ = true;
    const rSavedRow& was = saved.mapped();
    Queue_.Change(row, [&](rQueueRow& read) {
        read.Record = was.Record; // the trim and the tags as the user left them
        read.DurationUs = probed.DurationUs;
        read.SizeBytes = probed.Size;
        read.Status = was.Status;
        read.Message = was.Message;
        read.OutputPath = was.OutputPath;
    });
    ListModel_->SetIcon(row, QFileIconProvider().icon(probed.Info));
    return true;
}

void TfrmMain::ReportRestoreGone() {
    const QStringList gone = std::exchange(RestoreGone_, QStringList());
    Restoring_.clear();
    RestoreBatch_ = 0;
    if (!gone.isEmpty())
        QMessageBox(QMessageBox::Information, QString::fromUtf8(kAppTitle),
                    tr(kFilesGone) + QStringLiteral("\n") + gone.join(QLatin1Char('\n')),
                    QMessageBox::Ok, this)
            .exec();
    ScheduleQueueSave(); // without the files left out
}

// Only a list this window took up is its to remove: one it never offered (the libraries
// failed to load) stays for the next start.
void TfrmMain::EndSavedQueue() {
    if (!KeepQueue_)
        return;
    KeepQueue_ = false;
    QueueStore_.Remove();
}

} // namespace cw

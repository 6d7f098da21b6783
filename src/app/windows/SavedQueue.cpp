// The saved list: the window keeps its files with their trims, tags and statuses on disk
// whenever they change, so that a run that ends without closing the window (a crash, a kill)
// can be taken up again; the next start offers to restore them, and a normal close removes them.
#include "windows/frmMain.h"

#include "UnitConst.h"

#include <QFileInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableWidget>

namespace cw {

namespace {

constexpr const char* kRestoreQuestion =
    "Clipwright did not close normally last time. Restore its list of files (%1), with their "
    "trims, tags and what was converted already?";
constexpr const char* kFilesGone =
    "These files are no longer there or can no longer be read, and were left out:";

} // namespace

void TfrmMain::ConnectSavedQueue() {
    QueueStore_ = TQueueStore(Setup_.QueueFile);
    Queue_.SetOnChange([this] { ScheduleQueueSave(); });
}

// Saved once the event loop comes round: one write for a whole add or removal, and the list
// and its records are consistent by then.
void TfrmMain::ScheduleQueueSave() {
    if (!KeepQueue_ || QueueSavePending_)
        return;
    QueueSavePending_ = true;
    QMetaObject::invokeMethod(this, &TfrmMain::SaveQueue, Qt::QueuedConnection);
}

void TfrmMain::SaveQueue() {
    QueueSavePending_ = false;
    // While rows are being restored the file on disk still holds all of them.
    if (!KeepQueue_ || !Restoring_.empty())
        return;
    std::vector<rSavedRow> rows;
    const int count = std::min(static_cast<int>(Records_.size()), Queue_.Count());
    for (int row = 0; row < count; ++row)
        rows.push_back({*Records_[static_cast<size_t>(row)], Queue_.Row(row)});
    QueueStore_.Save(rows); // a list that cannot be kept is no reason to stop converting
}

// Called once the libraries are loaded, before any file is added.
void TfrmMain::OfferSavedQueue() {
    // Another window of the program runs on the same list: this one keeps none.
    if (!QueueStore_.Claim())
        return;
    const std::vector<rSavedRow> rows = QueueStore_.Load();
    KeepQueue_ = true;
    if (rows.empty())
        return;
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kAppTitle),
                    QString::fromUtf8(kRestoreQuestion).arg(rows.size()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() == QMessageBox::Yes)
        RestoreRows(rows);
    else
        QueueStore_.Remove();
}

// The rows come back through the background reading that added files go through, in their
// saved order. Files that are gone or can no longer be read as media are left out and named
// once, when the last one has been read.
void TfrmMain::RestoreRows(const std::vector<rSavedRow>& rows) {
    QStringList names;
    for (const rSavedRow& saved : rows) {
        const QString name = QString::fromStdString(saved.Record.FileName);
        if (Restoring_.emplace(name, saved).second)
            names << name;
    }
    AddFiles(names);
}

bool TfrmMain::RestoreProbedFile(rProbedFile& probed) {
    auto saved = Restoring_.extract(probed.Name);
    if (saved.empty())
        return false;
    if (IsListed(probed.Name))
        return true;
    if (!probed.Record) {
        RestoreGone_ << probed.Name;
        return true;
    }
    *probed.Record = saved.mapped().Record; // the trim and the tags as the user left them
    AddRow(std::move(probed));
    const int row = lvInput->rowCount() - 1;
    Queue_.Restore(row, saved.mapped().State);
    ShowQueueRow(row);
    panBack->hide(); // the list shows behind a message naming the files left out
    return true;
}

void TfrmMain::ReportRestoreGone() {
    const QStringList gone = std::exchange(RestoreGone_, QStringList());
    if (!gone.isEmpty())
        QMessageBox(QMessageBox::Information, QString::fromUtf8(kAppTitle),
                    QString::fromUtf8(kFilesGone) + QStringLiteral("\n") +
                        gone.join(QLatin1Char('\n')),
                    QMessageBox::Ok, this)
            .exec();
    ScheduleQueueSave(); // without the files left out
}

void TfrmMain::EndSavedQueue() {
    KeepQueue_ = false;
    QueueStore_.Remove();
}

} // namespace cw

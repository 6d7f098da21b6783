// The saved list: the window keeps its files with their trims, tags and statuses on disk
// whenever they change, so that a run that ends without closing the window (a crash, a kill)
// can be taken up again; the next start offers to restore them, and a normal close removes them.
#include "frmMain.h"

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
    if (!KeepQueue_)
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

// Files that are gone are left out and named once; a file that can no longer be read as media
// is left out as the Add action leaves it out.
void TfrmMain::RestoreRows(const std::vector<rSavedRow>& rows) {
    QStringList gone;
    for (const rSavedRow& saved : rows) {
        const QString name = QString::fromStdString(saved.Record.FileName);
        auto record = std::make_unique<rInputStreamInfo>();
        qint64 durationUs = -1;
        qint64 size = -1;
        if (!QFileInfo(name).isFile() || IsListed(name) ||
            !ProbeFile(name, *record, durationUs, size)) {
            gone << name;
            continue;
        }
        *record = saved.Record; // the trim and the tags as the user left them
        AddRow(std::move(record), durationUs, size);
        const int row = lvInput->rowCount() - 1;
        Queue_.Restore(row, saved.State);
        ShowQueueRow(row);
    }
    if (lvInput->rowCount() > 0) {
        panBack->hide();
        SelectRow(0);
    }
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
